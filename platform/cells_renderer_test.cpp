#include "platform/cells_renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

// Screens are large; the fixture keeps them off the stack.
struct CellsRendererTest : ::testing::Test {
  std::unique_ptr<GraphicsScreen> graphics = std::make_unique<GraphicsScreen>();
  std::unique_ptr<TextScreen> text = std::make_unique<TextScreen>();
  std::unique_ptr<CellGrid> cells = std::make_unique<CellGrid>();

  const TerminalCell& cell(int row, int column) { return (*cells)[row - 1][column - 1]; }
  void render(bool utf8) { renderCells(*graphics, *text, utf8, *cells); }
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
  EXPECT_EQ((TerminalCell{"\u2804", 12, 0}), cell(11, 71));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(11, 72));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(10, 40));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(12, 40));
}

TEST_F(CellsRendererTest, DotsCoverTheirWholePixelRegion) {
  struct Case {
    int x, y;
    const char* glyph;
  } cases[] = {
      {0, 0, "\u2801"},  {3, 3, "\u2801"},  {4, 0, "\u2808"},  {7, 3, "\u2808"},
      {0, 4, "\u2802"},  {0, 6, "\u2802"},  {0, 7, "\u2804"},  {7, 10, "\u2820"},
      {0, 11, "\u2840"}, {7, 13, "\u2880"}, {5, 12, "\u2880"},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ((TerminalCell{"\u2849", 10, 0}), cell(1, 1));
}

TEST_F(CellsRendererTest, GraphicsUnderABlankTextCellShow) {
  print(11, 10, ' ', 7);
  graphics->line(72, 150, 79, 150, 7);
  render(true);
  EXPECT_EQ((TerminalCell{"\u2824", 7, 0}), cell(11, 10));
}

TEST_F(CellsRendererTest, PlainCharactersWithoutUtf8) {
  graphics->line(40, 150, 560, 150, 7);
  graphics->line(300, 1, 300, 300, 7);
  graphics->setPixel(8 * 20 + 1, 14 * 20 + 1, 14);
  graphics->line(8 * 30, 14 * 20, 8 * 30 + 7, 14 * 20 + 13, 10);
  render(false);
  EXPECT_EQ((TerminalCell{"-", 7, 0}), cell(11, 6));
  EXPECT_EQ((TerminalCell{"|", 7, 0}), cell(5, 38));
  EXPECT_EQ((TerminalCell{"+", 7, 0}), cell(11, 38));
  EXPECT_EQ((TerminalCell{".", 14, 0}), cell(21, 21));
  EXPECT_EQ((TerminalCell{"*", 10, 0}), cell(21, 31));
  EXPECT_EQ((TerminalCell{" ", 7, 0}), cell(5, 39));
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
  EXPECT_EQ((TerminalCell{"\u2500", 0, 7}), (*cells)[24][79]);
  EXPECT_EQ((TerminalCell{" ", 7, 0}), (*cells)[0][1]);
  renderText(*text, false, *cells);
  EXPECT_EQ((TerminalCell{"?", 0, 7}), (*cells)[24][79]);
}

}  // namespace
}  // namespace platform
