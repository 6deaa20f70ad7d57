/*
 * Draws small pictures and texts on a graphics screen and a text screen, runs the renderer and
 * compares single terminal cells with exact glyphs and colours. The fixture owns both screens and
 * a 25 x 80 grid; its helpers count rows and columns from 1, while grids indexed directly count
 * from 0. Tests of larger or smaller terminals pass a grid of their own, because the grid's size
 * on entry decides the layout. Expected braille glyphs are U+2800 plus the bits of the lit dots.
 */
#include "platform/cells_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/dense_chart.h"

namespace platform {
namespace {

// Screens are large; the fixture keeps them off the stack.
struct CellsRendererTest : ::testing::Test {
  std::unique_ptr<GraphicsScreen> graphics = std::make_unique<GraphicsScreen>();
  std::unique_ptr<TextScreen> text = std::make_unique<TextScreen>();
  std::unique_ptr<CellGrid> cells = std::make_unique<CellGrid>();

  const TerminalCell& cell(int row, int column) { return (*cells)[row - 1][column - 1]; }
  // Can be called again after a change to either screen: every cell of the grid is written anew,
  // so nothing of the previous picture remains.
  void render(bool utf8) { renderCells(*graphics, *text, utf8, *cells); }
  // Writes the character to both screens, since the renderer reads them separately: the text
  // screen decides which cells are text, and the graphics screen holds the glyph's pixels, which
  // must then make no dots.
  void print(int row, int column, unsigned char ch, int fg) {
    text->setColours(fg, 0);
    text->setCursor(row, column);
    text->put(ch);
    graphics->drawGlyph(row, column, ch, static_cast<std::uint8_t>(fg), 0);
  }
};

TEST_F(CellsRendererTest, TextCellShowsItsCharacterInItsColour) {
  print(1, 72, 'R', 7);
  print(2, 3, 'A', 12);
  print(3, 3, 0x82, 10);
  render(true);
  EXPECT_EQ((TerminalCell{"R", 7, 0}), cell(1, 72));
  EXPECT_EQ((TerminalCell{"A", 12, 0}), cell(2, 3));
  // Byte 0x82 is an accented e in code page 437, two bytes in UTF-8, so one cell's glyph may be
  // longer than one char.
  EXPECT_EQ((TerminalCell{"\xC3\xA9", 10, 0}), cell(3, 3));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(1, 1));
  render(false);
  EXPECT_EQ((TerminalCell{"?", 10, 0}), cell(3, 3));
}

TEST_F(CellsRendererTest, HorizontalLineBecomesBrailleDotsInItsColour) {
  // y 150 is pixel row 10 of text row 11, which is the third dot row.
  graphics->line(40, 150, 560, 150, 12);
  render(true);
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(11, 5));
  EXPECT_EQ((TerminalCell{"\u2824", 12, 0}), cell(11, 6));
  EXPECT_EQ((TerminalCell{"\u2824", 12, 0}), cell(11, 40));
  // The line ends at x 560, the first pixel of column 71, so only the left dot (0x04) lights
  // there; full cells have 0x04 + 0x20 = 0x24.
  EXPECT_EQ((TerminalCell{"\u2804", 12, 0}), cell(11, 71));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(11, 72));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(10, 40));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(12, 40));
}

TEST_F(CellsRendererTest, DotsCoverTheirWholePixelRegion) {
  // x and y are offsets inside cell (2, 2), whose top left pixel is (8, 14). The cases sit on both
  // sides of the dot borders: y 6 still lights the second dot row, y 7 the third.
  struct Case {
    int x, y;
    const char* glyph;
  } cases[] = {
      {0, 0, "\u2801"},  {3, 3, "\u2801"},  {4, 0, "\u2808"},  {7, 3, "\u2808"},
      {0, 4, "\u2802"},  {0, 6, "\u2802"},  {0, 7, "\u2804"},  {7, 10, "\u2820"},
      {0, 11, "\u2840"}, {7, 13, "\u2880"}, {5, 12, "\u2880"},
  };
  for (const Case& c : cases) {
    // Without this the dots of earlier cases would add to the pattern.
    graphics->clear(0);
    graphics->setPixel(8 + c.x, 14 + c.y, 9);
    render(true);
    EXPECT_EQ((TerminalCell{c.glyph, 9, 0}), cell(2, 2)) << c.x << "," << c.y;
  }
}

TEST_F(CellsRendererTest, MostLitPixelsDecideTheColour) {
  graphics->line(0, 2, 7, 2, 10);
  graphics->line(0, 12, 3, 12, 14);
  render(true);
  // Dots of both colours merge into one pattern, though the cell has one colour: the upper line
  // gives 0x01 + 0x08, the short lower one 0x40, together 0x49.
  EXPECT_EQ((TerminalCell{"\u2849", 10, 0}), cell(1, 1));
}

TEST_F(CellsRendererTest, GraphicsUnderABlankTextCellShow) {
  // A blank counts as no text even when it was printed, so the cell is left to the graphics.
  print(11, 10, ' ', 7);
  graphics->line(72, 150, 79, 150, 7);
  render(true);
  EXPECT_EQ((TerminalCell{"\u2824", 7, 0}), cell(11, 10));
}

TEST_F(CellsRendererTest, PlainCharactersWithoutUtf8) {
  graphics->line(40, 150, 560, 150, 7);
  // x 300 is the fifth pixel of column 38, so all four right dots light in a cell that the line
  // crosses fully: three or more in a dot column make '|', and the crossing with the horizontal
  // line makes '+'.
  graphics->line(300, 1, 300, 300, 7);
  graphics->setPixel(8 * 20 + 1, 14 * 20 + 1, 14);
  // The diagonal lights two left dots and then two right ones: no full dot row, no column of
  // three, but more than two dots, hence '*'.
  graphics->line(8 * 30, 14 * 20, 8 * 30 + 7, 14 * 20 + 13, 10);
  render(false);
  EXPECT_EQ((TerminalCell{"-", 7, 0}), cell(11, 6));
  EXPECT_EQ((TerminalCell{"|", 7, 0}), cell(5, 38));
  EXPECT_EQ((TerminalCell{"+", 7, 0}), cell(11, 38));
  EXPECT_EQ((TerminalCell{".", 14, 0}), cell(21, 21));
  EXPECT_EQ((TerminalCell{"*", 10, 0}), cell(21, 31));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(5, 39));
}

using testing_support::drawDenseChart;

TEST_F(CellsRendererTest, DenseChartKeepsThePriceLineInItsColour) {
  drawDenseChart(*graphics);
  render(true);
  // Columns 7 to 69 lie inside the frame; a column that holds a pixel of the
  // price line should show it in the price's colour somewhere.
  int crossed = 0, red = 0;
  for (int column = 7; column <= 69; ++column) {
    bool hasPrice = false;
    for (int y = 2; y < 300 && !hasPrice; ++y) {
      for (int x = (column - 1) * 8; x < column * 8; ++x)
        hasPrice = hasPrice || graphics->pixel(x, y) == 12;
    }
    if (!hasPrice) continue;
    ++crossed;
    bool shown = false;
    for (int row = 1; row <= 22; ++row) shown = shown || cell(row, column).fg == 12;
    red += shown ? 1 : 0;
  }
  // All 63 columns must hold the price line, or the share checked next would rest on fewer
  // columns. That share, in integers, is 63 * 9 / 10 = 56.
  EXPECT_EQ(63, crossed);
  EXPECT_GE(red, crossed * 9 / 10) << red << " of " << crossed;
}

TEST_F(CellsRendererTest, ImportanceBeforeNumbers) {
  // One pixel of the price line among many of the oscillator and the grid.
  graphics->line(0, 1, 7, 1, 14);
  graphics->line(0, 12, 7, 12, 7);
  graphics->setPixel(5, 7, 12);
  render(true);
  EXPECT_EQ(12, cell(1, 1).fg);
  graphics->setPixel(5, 7, 10);
  render(true);
  EXPECT_EQ(10, cell(1, 1).fg);
  // Colour 0 counts as unlit, leaving eight pixels each of 14 and 7. The renderer tries 7 first
  // and replaces it only for a better candidate, so 14 must win by importance.
  graphics->setPixel(5, 7, 0);
  render(true);
  EXPECT_EQ(14, cell(1, 1).fg);
}

// The number of lit braille dots in a grid.
int dots(const CellGrid& grid) {
  int count = 0;
  for (int row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < grid.columns(); ++column) {
      const std::string& glyph = grid[row][column].glyph;
      // Blank cells hold one byte and are skipped. Other three-byte glyphs starting with E2, such
      // as box lines, would be counted too, so use this only on grids without such text.
      if (glyph.size() != 3 || glyph[0] != '\xE2') continue;
      // U+2800 + pattern: E2, A0 + the pattern's top two bits, 80 + its low six.
      const int pattern = (glyph[1] & 0x03) << 6 | (glyph[2] & 0x3F);
      for (int bits = pattern; bits != 0; bits &= bits - 1) ++count;
    }
  }
  return count;
}

TEST_F(CellsRendererTest, LargerTerminalShowsMoreDots) {
  drawDenseChart(*graphics);
  render(true);
  const int small = dots(*cells);
  CellGrid large(50, 160);
  renderCells(*graphics, *text, true, large);
  EXPECT_EQ(50, large.rows());
  EXPECT_EQ(160, large.columns());
  const int big = dots(large);
  EXPECT_GT(small, 2000);
  // Four times the dots to light; thin lines light fewer than four times as many.
  EXPECT_GE(big * 2, small * 5) << small << " " << big;
  // Each dot of the small grid splits into exactly four of the large one, and a large-grid dot can
  // light only inside a lit small one, so four times is a strict ceiling.
  EXPECT_LE(big, small * 4) << small << " " << big;
}

TEST_F(CellsRendererTest, SmallerGridBecomesTheScreensSize) {
  // Both sizes are below the minimum, but one alone is enough to reset the grid to 25 x 80.
  CellGrid grid(10, 40);
  renderCells(*graphics, *text, true, grid);
  EXPECT_EQ(kRows, grid.rows());
  EXPECT_EQ(kColumns, grid.columns());
}

TEST_F(CellsRendererTest, TextsAtTheirPlacesInALargerGrid) {
  auto printText = [&](int row, int column, std::string_view words, int fg) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      print(row, column + static_cast<int>(i), static_cast<unsigned char>(words[i]), fg);
    }
  };
  printText(1, 6, "# 353", 7);
  printText(1, 71, "REC# 452", 7);
  printText(2, 3, "A", 12);
  printText(23, 1, "STOCK SYMBOL HD", 15);
  // y 307 is the last pixel row of text row 22. With 7 pixels to a grid row it falls in row 43, in
  // the lowest dot row: 0x40 + 0x80 = 0xC0.
  graphics->line(0, 22 * 14 - 1, 639, 22 * 14 - 1, 7);
  CellGrid grid(50, 160);
  renderCells(*graphics, *text, true, grid);
  auto rowText = [&](int row, int column, int length) {
    std::string got;
    for (int i = 0; i < length; ++i) got += grid[row][column + i].glyph;
    return got;
  };
  EXPECT_EQ("# 353", rowText(1, 10, 5));
  EXPECT_EQ("REC# 452", rowText(1, 140, 8));
  EXPECT_EQ((TerminalCell{"A", 12, 0}), grid[3][4]);
  EXPECT_EQ("STOCK SYMBOL HD", rowText(45, 0, 15));
  EXPECT_EQ(15, grid[45][0].fg);
  // The glyphs' own pixels make no dots beside the text.
  for (int column = 15; column < 30; ++column) EXPECT_EQ(" ", grid[45][column].glyph) << column;
  // A line just above the footer still shows across the grid.
  EXPECT_EQ("\u28C0", grid[43][100].glyph);
}

TEST(CellsRenderer, TextPlace) {
  auto text = std::make_unique<TextScreen>();
  text->setCursor(23, 47);
  // Fills columns 47 to 61, the last one blank. From column 62 the search steps over that blank to
  // the '?' and on to 47, giving 46 * 2 + 15 = 107; column 64 has two blanks before it and stands
  // alone at 126.
  for (char ch : std::string_view("* HIT ENTER *? ")) text->put(static_cast<unsigned char>(ch));
  text->setCursor(3, 72);
  text->put('4');
  text->setCursor(3, 75);
  text->put('R');
  struct Case {
    int row, column, gridRows, gridColumns;
    CellPlace place;
  } cases[] = {
      // 80 x 25: each cell where it is.
      {1, 1, 25, 80, {0, 0}},
      {23, 50, 25, 80, {22, 49}},
      {25, 80, 25, 80, {24, 79}},
      // 160 x 50: the row at the same height, a text kept together from
      // where its first character falls.
      {1, 1, 50, 160, {1, 0}},
      {23, 47, 50, 160, {45, 92}},
      {23, 50, 50, 160, {45, 95}},
      // Where typing goes: just after the prompt and its blank.
      {23, 62, 50, 160, {45, 107}},
      // Two blanks part texts.
      {3, 72, 50, 160, {5, 142}},
      {3, 75, 50, 160, {5, 148}},
      {25, 80, 50, 160, {49, 158}},
      {23, 64, 50, 160, {45, 126}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.place, textPlace(*text, c.row, c.column, c.gridRows, c.gridColumns))
        << c.row << "," << c.column << " in " << c.gridColumns << " x " << c.gridRows;
  }
}

TEST(CellsRenderer, TextScreenCells) {
  auto text = std::make_unique<TextScreen>();
  auto cells = std::make_unique<CellGrid>();
  text->setColours(0, 7);
  text->setCursor(25, 80);
  text->put(0xC4);
  text->setColours(15, 0);
  text->setCursor(1, 1);
  text->put('W');
  renderText(*text, true, *cells);
  EXPECT_EQ((TerminalCell{"W", 15, 0}), (*cells)[0][0]);
  // The bottom right character must still be in its cell after being put there, with both its
  // colours kept.
  EXPECT_EQ((TerminalCell{"\u2500", 0, 7}), (*cells)[24][79]);
  EXPECT_EQ((TerminalCell{" ", 7, 0}), (*cells)[0][1]);
  renderText(*text, false, *cells);
  EXPECT_EQ((TerminalCell{"?", 0, 7}), (*cells)[24][79]);
}

}  // namespace
}  // namespace platform
