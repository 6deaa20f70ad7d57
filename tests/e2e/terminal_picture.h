#pragma once

// What the tests of charts drawn as images in a real terminal (sixel in
// xterm, kitty's protocol in kitty) compare: a screenshot of the terminal's
// window against the chart placed as Tollan places it.

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/picture.h"
#include "platform/sixel.h"
#include "tests/e2e/x_display.h"
#include "tests/support/child_process.h"

namespace e2e {

inline constexpr const char* kImport = "/usr/bin/import";

inline bool onPath(const std::string& program) {
  return testing_support::runChild("/bin/sh", {.arguments = {"-c", "command -v " + program}})
             .status() == 0;
}

// The window `id` as ImageMagick's import reads it from the server.
inline std::optional<Image> importScreenshot(const std::string& display, const std::string& id) {
  const testing_support::ChildExit shot = testing_support::runChild(
      kImport, {.arguments = {"-display", display, "-window", id, "-depth", "8", "ppm:-"},
                .timeout = kPictureTimeout});
  std::istringstream in(shot.out);
  std::string magic;
  Image image;
  int depth = 0;
  in >> magic >> image.width >> image.height >> depth;
  in.get();
  if (magic != "P6" || depth != 255 || image.width <= 0 || image.height <= 0) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  if (shot.out.size() < start + 3u * image.width * image.height) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(shot.out.data()) + start;
  for (int i = 0; i < image.width * image.height; ++i, p += 3) {
    image.pixels.push_back(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
  }
  return image;
}

// The screenshot of a terminal with cells of cellWidth x cellHeight pixels
// shows the chart scaled and placed as Tollan does it for that terminal, and
// black elsewhere, each pixel the nearest PC colour, with a few wrong pixels
// allowed where the terminal rounds. Empty when it does; otherwise what
// differs.
inline std::string differences(const Image& shot, const platform::GraphicsScreen& chart,
                               int cellWidth, int cellHeight) {
  const platform::SixelLayout layout = platform::sixelLayout(
      shot.width / cellWidth, shot.height / cellHeight, cellWidth, cellHeight, {});
  std::vector<std::uint8_t> picture;
  platform::scalePicture(chart, layout.size, picture);
  const int left = layout.column * cellWidth;
  int wrong = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= left && x < left + layout.size.width && y < layout.size.height;
      const int expected = inside ? picture[y * layout.size.width + (x - left)] : 0;
      wrong += nearestPcColour(shot.at(x, y)) != expected ? 1 : 0;
    }
  }
  if (wrong * 1000 <= shot.width * shot.height) return {};
  return std::to_string(wrong) + " pixels differ from the chart of " +
         std::to_string(layout.size.width) + " x " + std::to_string(layout.size.height) +
         " at cell " + std::to_string(layout.column) + " in " + std::to_string(shot.width) + " x " +
         std::to_string(shot.height);
}

// Whether a screenshot shows any pixel of the chart's data colours.
inline bool showsChartColours(const Image& shot) {
  for (std::uint32_t rgb : shot.pixels) {
    const int colour = nearestPcColour(rgb);
    if (colour == 10 || colour == 12 || colour == 14) return true;
  }
  return false;
}

}  // namespace e2e
