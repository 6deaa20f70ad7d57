#include "platform/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {
namespace {

TEST(Picture, FitsTheAreaAsTheMonitorShowedIt) {
  struct Case {
    int areaWidth, areaHeight;
    PictureSize fitted;
  } cases[] = {
      // 4:3 at the largest whole factor that fits.
      {640, 480, {640, 480}},
      {800, 480, {640, 480}},
      {800, 500, {640, 480}},
      {1280, 960, {1280, 960}},
      {1300, 1000, {1280, 960}},
      {2000, 2000, {1920, 1440}},
      {640, 1000, {640, 480}},
      // Too low for 4:3 at that factor: flatter, but every screen row kept.
      {1000, 400, {640, 400}},
      {640, 350, {640, 350}},
      {1920, 800, {1280, 800}},
      // Smaller than the screen: shrunk, between its own shape and 4:3.
      {480, 325, {480, 325}},
      {300, 300, {300, 225}},
      {640, 200, {365, 200}},
      {600, 1000, {600, 450}},
      {0, 480, {}},
      {640, 0, {}},
      {-5, 10, {}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    const PictureSize size = fitPicture(c.areaWidth, c.areaHeight);
    EXPECT_EQ(c.fitted, size) << c.areaWidth << " x " << c.areaHeight;
    EXPECT_LE(size.width, std::max(0, c.areaWidth));
    EXPECT_LE(size.height, std::max(0, c.areaHeight));
  }
}

TEST(Picture, ImportanceKeepsThePriceLineFirst) {
  const std::uint8_t order[] = {12, 10, 14, 9, 7, 0};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    EXPECT_GT(colourImportance(order[i]), colourImportance(order[i + 1])) << int(order[i]);
  }
  for (std::uint8_t other : {1, 2, 3, 4, 5, 6, 8, 11, 13, 15}) {
    EXPECT_EQ(colourImportance(9), colourImportance(other)) << int(other);
  }
}

// A screen with one lit pixel in each row, on the diagonal: the column of the
// lit pixel in a picture row tells which screen row it shows.
std::unique_ptr<GraphicsScreen> diagonal() {
  auto screen = std::make_unique<GraphicsScreen>();
  for (int y = 0; y < kGraphicsHeight; ++y) screen->setPixel(y, y, 12);
  return screen;
}

TEST(Picture, GrowingRepeatsEveryColumnAlikeAndKeepsEveryRow) {
  auto screen = diagonal();
  for (PictureSize size : {PictureSize{640, 480}, PictureSize{1280, 960}, PictureSize{640, 350},
                           PictureSize{1280, 800}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const int factor = size.width / kGraphicsWidth;
    std::vector<std::uint8_t> picture;
    scalePicture(*screen, size, picture);
    ASSERT_EQ(static_cast<std::size_t>(size.width * size.height), picture.size());
    std::vector<int> shown;
    for (int y = 0; y < size.height; ++y) {
      std::vector<int> lit;
      for (int x = 0; x < size.width; ++x) {
        if (picture[y * size.width + x] == 12) lit.push_back(x);
      }
      ASSERT_EQ(static_cast<std::size_t>(factor), lit.size()) << "row " << y;
      EXPECT_EQ(0, lit.front() % factor) << "row " << y;
      EXPECT_EQ(lit.front() + factor - 1, lit.back()) << "row " << y;
      shown.push_back(lit.front() / factor);
    }
    // Every screen row in order, none left out, each repeated about as often.
    EXPECT_EQ(0, shown.front());
    EXPECT_EQ(kGraphicsHeight - 1, shown.back());
    int repeats = 1;
    const int most = (size.height + kGraphicsHeight - 1) / kGraphicsHeight;
    for (std::size_t i = 1; i < shown.size(); ++i) {
      ASSERT_LE(shown[i - 1], shown[i]) << i;
      ASSERT_GE(shown[i - 1] + 1, shown[i]) << i;
      repeats = shown[i] == shown[i - 1] ? repeats + 1 : 1;
      EXPECT_LE(repeats, most) << i;
    }
  }
}

TEST(Picture, ShrinkingKeepsTheMostImportantColour) {
  // Halved, each picture pixel covers two by two screen pixels.
  struct Case {
    std::uint8_t a, b;  // the colours of two pixels of one block; the rest is black
    std::uint8_t shown;
  } cases[] = {
      {0, 0, 0}, {7, 0, 7}, {0, 9, 9}, {7, 12, 12}, {14, 10, 10}, {12, 14, 12}, {7, 15, 15},
  };
  for (const Case& c : cases) {
    auto screen = std::make_unique<GraphicsScreen>();
    screen->setPixel(100, 60, c.a);
    screen->setPixel(101, 61, c.b);
    std::vector<std::uint8_t> picture;
    scalePicture(*screen, {320, 175}, picture);
    EXPECT_EQ(c.shown, picture[30 * 320 + 50]) << int(c.a) << " " << int(c.b);
    int lit = 0;
    for (std::uint8_t colour : picture) lit += colour != 0 ? 1 : 0;
    EXPECT_EQ(c.shown != 0 ? 1 : 0, lit);
  }
}

TEST(Picture, ShrinkingLosesNoThinLine) {
  auto screen = std::make_unique<GraphicsScreen>();
  for (int y = 0; y < kGraphicsHeight; y += 3) screen->line(0, y, 639, y, 7);
  for (int x = 1; x < kGraphicsWidth; x += 5) screen->line(x, 0, x, 349, 10);
  const PictureSize size = fitPicture(480, 325);
  std::vector<std::uint8_t> picture;
  scalePicture(*screen, size, picture);
  int greyRows = 0, greenColumns = 0;
  for (int y = 0; y < size.height; ++y) greyRows += picture[y * size.width] == 7 ? 1 : 0;
  for (int x = 0; x < size.width; ++x) greenColumns += picture[size.width + x] == 10 ? 1 : 0;
  EXPECT_EQ((kGraphicsHeight + 2) / 3, greyRows);
  EXPECT_EQ(kGraphicsWidth / 5, greenColumns);
}

TEST(Picture, EmptySizeGivesNoPixels) {
  auto screen = diagonal();
  std::vector<std::uint8_t> picture(5, 1);
  scalePicture(*screen, {}, picture);
  EXPECT_TRUE(picture.empty());
}

}  // namespace
}  // namespace platform
