/*
 * Draws on fresh screens and compares what appears with expectations worked out separately. For
 * lines, drawn returns the set of pixels in colour 12, and row, column and diagonal build the sets
 * to compare it with. A new screen is all zero, so colour 12 can only come from the line. Sets
 * ignore the order of drawing, which lets a line and its reverse share one expectation. The later
 * tests check glyph cells, scrolling and the generation pixel by pixel or by number.
 */
#include "platform/graphics_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "platform/font.h"

namespace platform {
namespace {

using Points = std::set<std::pair<int, int>>;

// The pixels of one colour, as (x, y) pairs.
Points pixelsOf(const GraphicsScreen& screen, std::uint8_t colour) {
  Points found;
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      if (screen.pixel(x, y) == colour) found.emplace(x, y);
  return found;
}

Points drawn(float x1, float y1, float x2, float y2) {
  auto screen = std::make_unique<GraphicsScreen>();
  screen->line(x1, y1, x2, y2, 12);
  return pixelsOf(*screen, 12);
}

// Both ends are included, here and in column.
Points row(int y, int from, int to) {
  Points p;
  for (int x = from; x <= to; ++x) p.emplace(x, y);
  return p;
}

Points column(int x, int from, int to) {
  Points p;
  for (int y = from; y <= to; ++y) p.emplace(x, y);
  return p;
}

// Takes a number of points, not an end: from x = 10 to 40 is 31 points. A stepY of -1 runs up the
// screen.
Points diagonal(int fromX, int fromY, int count, int stepY) {
  Points p;
  for (int k = 0; k < count; ++k) p.emplace(fromX + k, fromY + stepY * k);
  return p;
}

TEST(GraphicsScreen, EndPointsRoundHalfToEven) {
  struct Case {
    float x1, x2;
    int from, to;
  };
  // The first and fourth cases tell half-to-even from rounding halves up: 0.5 goes to 0 and 2.5 to
  // 2, while 104.5 goes to 104 but 105.5 to 106.
  const Case cases[] = {
      {0.5f, 2.5f, 0, 2},         {1.5f, 3.5f, 2, 4},  {2.4999f, 2.5001f, 2, 3},
      {104.5f, 105.5f, 104, 106}, {-0.5f, 0.5f, 0, 0}, {10.49f, 10.51f, 10, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(row(7, c.from, c.to), drawn(c.x1, 7, c.x2, 7)) << c.x1;
  // 149.5 and 150.5 both round to the even 150, so the whole line is one pixel.
  EXPECT_EQ(column(3, 150, 150), drawn(3, 149.5f, 3, 150.5f));
  EXPECT_EQ(column(3, 104, 106), drawn(3, 104.5f, 3, 105.5f));
}

TEST(GraphicsScreen, StraightAndDiagonalLines) {
  EXPECT_EQ(row(300, 40, 560), drawn(40, 300, 560, 300));
  EXPECT_EQ(row(300, 40, 560), drawn(560, 300, 40, 300));
  EXPECT_EQ(column(170, 1, 300), drawn(170, 1, 170, 300));
  EXPECT_EQ(column(170, 1, 300), drawn(170, 300, 170, 1));
  EXPECT_EQ(diagonal(10, 20, 31, 1), drawn(10, 20, 40, 50));
  EXPECT_EQ(diagonal(10, 50, 31, -1), drawn(10, 50, 40, 20));
  EXPECT_EQ((Points{{5, 6}}), drawn(5, 6, 5, 6));
}

TEST(GraphicsScreen, ShallowLineTakesOnePixelPerColumn) {
  Points p = drawn(40, 0, 100, 10);
  // Columns 40 to 100 are 61. With 61 pixels here and 61 distinct columns below, no column is
  // missing or has two.
  EXPECT_EQ(61u, p.size());
  std::set<int> columns;
  for (const auto& [x, y] : p) {
    columns.insert(x);
    // The exact line is y = (x - 40) / 6, and the nearest pixel is at most half a pixel away; 1e-9
    // allows for rounding in the arithmetic.
    EXPECT_NEAR(x * 10.0 / 60 - 40 * 10.0 / 60, y, 0.5 + 1e-9) << x;
  }
  EXPECT_EQ(61u, columns.size());
  EXPECT_EQ(1u, p.count({40, 0}));
  EXPECT_EQ(1u, p.count({100, 10}));
}

TEST(GraphicsScreen, LinesOffTheScreenAreClipped) {
  constexpr float kHuge = 1e9f;
  EXPECT_EQ(row(10, 0, 639), drawn(-100, 10, 700, 10));
  // Ends this far out are first pulled in to 4096 from the origin, which must not shift the
  // visible part.
  EXPECT_EQ(row(10, 0, 639), drawn(-kHuge, 10, kHuge, 10));
  EXPECT_EQ(column(100, 100, 349), drawn(100, 100, 100, 1e9f));
  EXPECT_EQ(column(100, 0, 20), drawn(100, -kHuge, 100, 20));
  EXPECT_EQ(diagonal(0, 0, 21, 1), drawn(-10, -10, 20, 20));
  // The pull along the line has to keep the slope at 1: the 350 rows of the screen then give 350
  // diagonal pixels.
  EXPECT_EQ(diagonal(0, 0, 350, 1), drawn(-1e6f, -1e6f, 1e6f, 1e6f));
  // This line and the next lie within the wide box, so they are walked in full and setPixel drops
  // each point. The vertical one at -1e9 is rejected before any stepping.
  EXPECT_EQ(Points{}, drawn(40, 450, 560, 450));
  EXPECT_EQ(Points{}, drawn(40, -60, 560, -60));
  EXPECT_EQ(Points{}, drawn(-kHuge, -kHuge, -kHuge, kHuge));
  EXPECT_EQ(Points{}, drawn(std::numeric_limits<float>::quiet_NaN(), 0, 10, 10));
  EXPECT_EQ(Points{}, drawn(0, 0, std::numeric_limits<float>::infinity(), 10));
}

TEST(GraphicsScreen, SteepLineLeavingTheBottomKeepsItsSlope) {
  // From (40, 150) to (560, 450): half the pixels of this line are below the screen.
  Points p = drawn(40, 150, 560, 450);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(1u, p.count({40, 150}));
  for (const auto& [x, y] : p) EXPECT_NEAR(150 + (x - 40) * 300.0 / 520, y, 0.5 + 1e-9) << x;
  int lowest = 0;
  for (const auto& point : p) lowest = std::max(lowest, point.second);
  // Reaching the last row shows that the line was cut there and not stopped early.
  EXPECT_EQ(349, lowest);
}

TEST(GraphicsScreen, LineInABoxKeepsThePixelsOfTheWholeLine) {
  const PixelBox plot{40, 0, 560, 300};
  struct Case {
    float x1, y1, x2, y2;
  };
  // Lines that leave the box, enter it from above, cross both sides or stay inside. The last two
  // lie wholly below row 300 and must draw nothing.
  const Case cases[] = {
      {40, 150, 560, 450},  {40, 150, 60, 343.8f}, {300, -60, 310, 20}, {30, 10, 600, 20},
      {100, 100, 200, 200}, {40, 0, 560, 300},     {50, 301, 60, 349},  {100, 350, 120, 500},
  };
  for (const Case& c : cases) {
    Points expected;
    // The expectation is the unclipped line with the pixels outside the box removed, so a clip
    // that recomputed the ends and shifted a step would show.
    for (const auto& p : drawn(c.x1, c.y1, c.x2, c.y2))
      if (p.first >= plot.left && p.first <= plot.right && p.second >= plot.top &&
          p.second <= plot.bottom)
        expected.insert(p);
    auto screen = std::make_unique<GraphicsScreen>();
    screen->line(c.x1, c.y1, c.x2, c.y2, 12, plot);
    EXPECT_EQ(expected, pixelsOf(*screen, 12)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  auto screen = std::make_unique<GraphicsScreen>();
  screen->line(40, 150, 60, 343.8f, 12, plot);
  // Pairs are ordered by x and then y, so the last one is the lower end of this descending line.
  // Its end at 343.8 would be row 344; the box cuts it at 300.
  EXPECT_EQ(300, pixelsOf(*screen, 12).rbegin()->second);
}

TEST(GraphicsScreen, GlyphFillsItsCell) {
  struct Case {
    int row, column;
    unsigned char ch;
  };
  // Includes three corners of the text grid; cell (25, 80) ends exactly at pixel (639, 349).
  const Case cases[] = {{1, 1, 'A'}, {11, 72, '0'}, {23, 47, '*'}, {25, 80, 0xDB}, {1, 80, 'g'}};
  for (const Case& c : cases) {
    auto screen = std::make_unique<GraphicsScreen>();
    // Colour 5 is neither the glyph's foreground nor its background, so a pixel left unwritten in
    // the cell or written outside it stands out.
    screen->clear(5);
    screen->drawGlyph(c.row, c.column, c.ch, 14, 1);
    const Glyph& glyph = fontGlyph(c.ch);
    int left = 8 * (c.column - 1), top = 14 * (c.row - 1);
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        bool inCell = x >= left && x <= left + 7 && y >= top && y <= top + 13;
        std::uint8_t expected = 5;
        if (inCell) expected = ((glyph[y - top] >> (7 - (x - left))) & 1) ? 14 : 1;
        // ASSERT stops at the first wrong pixel; a misplaced glyph could otherwise print thousands
        // of failures.
        ASSERT_EQ(expected, screen->pixel(x, y))
            << c.row << "," << c.column << " at " << x << "," << y;
      }
    }
  }
}

TEST(GraphicsScreen, GlyphCellsOfTheGrid) {
  auto screen = std::make_unique<GraphicsScreen>();
  // Character 0xDB is the full block, so the foreground covers the whole cell: row 2 is y 14 to
  // 27, column 3 is x 16 to 23.
  screen->drawGlyph(2, 3, 0xDB, 12, 0);
  Points box;
  for (int y = 14; y <= 27; ++y)
    for (int x = 16; x <= 23; ++x) box.emplace(x, y);
  EXPECT_EQ(box, pixelsOf(*screen, 12));
}

TEST(GraphicsScreen, ScrollMovesTextRowsUpAndBlanksRow24) {
  auto screen = std::make_unique<GraphicsScreen>();
  // A colour for each row shows where it went: row 2 arrives in row 1, row 24 in row 23 at y =
  // 308, and row 25 stays at y = 336. Row 24, y 322 to 335, takes the blank colour 3 over its full
  // width.
  screen->drawGlyph(2, 1, 0xDB, 7, 0);
  screen->drawGlyph(24, 1, 0xDB, 10, 0);
  screen->drawGlyph(25, 1, 0xDB, 14, 0);
  screen->scrollTextArea(3);
  EXPECT_EQ(7, screen->pixel(0, 0));
  EXPECT_EQ(7, screen->pixel(7, 13));
  EXPECT_EQ(10, screen->pixel(0, 22 * 14));
  EXPECT_EQ(3, screen->pixel(0, 23 * 14));
  EXPECT_EQ(3, screen->pixel(639, 24 * 14 - 1));
  EXPECT_EQ(14, screen->pixel(0, 24 * 14));
}

TEST(GraphicsScreen, GenerationGrowsOnEveryChange) {
  auto screen = std::make_unique<GraphicsScreen>();
  std::uint64_t start = screen->generation();
  screen->line(0, 0, 10, 0, 7);
  std::uint64_t afterLine = screen->generation();
  // Only growth is compared, as the amounts differ: this line counts its 11 pixels one by one,
  // while clear counts once.
  EXPECT_LT(start, afterLine);
  screen->clear(0);
  EXPECT_LT(afterLine, screen->generation());
}

}  // namespace
}  // namespace platform
