/*
 * Checks the PNG code by round trips through files in a scratch directory: a picture is written,
 * read back and compared index by index. The cases cover the screen at several scales, a small
 * picture whose rows end in half a byte, and failures in opening, decoding and finishing a file.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

// Mixes x and y unevenly so that swapped axes show: (1, 0) holds 7 but (0, 1) holds 3.
std::unique_ptr<GraphicsScreen> pattern() {
  auto screen = std::make_unique<GraphicsScreen>();
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      screen->setPixel(x, y, static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % 16));
  return screen;
}

TEST(PngWriter, PictureReadsBackPixelForPixel) {
  testing_support::ScratchDir dir;
  auto screen = pattern();
  ASSERT_TRUE(writePng(*screen, "chart.png"));
  std::string bytes = dir.read("chart.png");
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n"), bytes.substr(0, 8));
  auto back = readPng("chart.png");
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(screen->pixels() == back->pixels());
}

TEST(PngWriter, ScaledPictureRepeatsEveryPixel) {
  testing_support::ScratchDir dir;
  auto screen = pattern();
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(writePng(*screen, "chart.png", scale));
    std::optional<IndexedPicture> back = readPngPicture("chart.png");
    ASSERT_TRUE(back);
    ASSERT_EQ(kGraphicsWidth * scale, back->width);
    ASSERT_EQ(kGraphicsHeight * scale, back->height);
    // Counted rather than expected one by one, so a broken scale gives one message instead of one
    // for every pixel.
    int wrong = 0;
    for (int y = 0; y < back->height; ++y)
      for (int x = 0; x < back->width; ++x)
        if (back->pixels[static_cast<std::size_t>(y) * back->width + x] !=
            screen->pixel(x / scale, y / scale))
          ++wrong;
    EXPECT_EQ(0, wrong);
  }
}

TEST(PngWriter, SmallPictureOfOddWidth) {
  testing_support::ScratchDir dir;
  // Three pixels need a byte and a half, so each packed row ends in an unused half that must not
  // come back as a pixel.
  const std::uint8_t pixels[] = {1, 2, 3, 15, 14, 13, 0, 12, 11};
  const std::string bytes = encodePng(pixels, 3, 3);
  ASSERT_FALSE(bytes.empty());
  dir.write("small.png", bytes);
  std::optional<IndexedPicture> back = readPngPicture("small.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(3, back->width);
  EXPECT_EQ(3, back->height);
  EXPECT_EQ(std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)), back->pixels);
  // The file is a good picture, but readRows' checks are not enough for a screen, which also needs
  // its exact size.
  EXPECT_EQ(nullptr, readPng("small.png"));
  EXPECT_TRUE(encodePng(pixels, 0, 3).empty());
}

TEST(PngWriter, FailuresAreReported) {
  testing_support::ScratchDir dir;
  auto screen = pattern();
  EXPECT_FALSE(writePng(*screen, "missing-folder/chart.png"));
  EXPECT_EQ(nullptr, readPng("absent.png"));
  dir.write("text.png", "not a picture at all");
  EXPECT_EQ(nullptr, readPng("text.png"));
  ASSERT_TRUE(writePng(*screen, "whole.png"));
  std::string whole = dir.read("whole.png");
  // The cut file still begins as a PNG, so the failure comes from libpng while reading, not from
  // the open.
  dir.write("cut.png", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(nullptr, readPng("cut.png"));
}

}  // namespace
}  // namespace platform
