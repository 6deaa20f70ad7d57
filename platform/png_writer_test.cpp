/*
 * Runs writePng and readPng against real files in a scratch folder, once for a full round trip and
 * once for the ways they can fail.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

// Row 0 begins with the colours 0, 7, 14, 5, so pixels swapped within a byte would show in the
// comparison.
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
  // The eight bytes that open every PNG file; none is zero, so the literal becomes a string of
  // full length.
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n"), bytes.substr(0, 8));
  auto back = readPng("chart.png");
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(screen->pixels() == back->pixels());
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
  // Here the file opens and starts as a PNG, but libpng runs out of data, which must give null
  // rather than a partly filled screen.
  dir.write("cut.png", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(nullptr, readPng("cut.png"));
}

}  // namespace
}  // namespace platform
