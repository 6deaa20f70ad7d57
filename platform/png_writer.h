#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"

namespace platform {

// A picture of colour indices 0..15, row by row.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Why no picture can be made (libpng cannot be loaded), or empty when it can.
std::string pngUnavailable();

// The picture as a PNG with the sixteen PC colours as its palette, so that it
// keeps the colour index of every pixel; empty when libpng fails or the
// picture is empty or libpng cannot be loaded.
std::string encodePng(const std::uint8_t* pixels, int width, int height);

// The graphics screen with every pixel repeated `scale` times across and down
// (a whole factor of at least 1).
IndexedPicture scaledScreen(const GraphicsScreen& screen, int scale);

// Writes the graphics screen, scaled by `scale`, as a PNG to `path`. Returns
// false when the file cannot be written whole.
bool writePng(const GraphicsScreen& screen, const std::string& path, int scale = 1);

// Reads a picture in the sixteen PC colours as encodePng writes them; nothing
// when the file is missing, is not such a picture or uses other colours.
std::optional<IndexedPicture> readPngPicture(const std::string& path);
// The same for a picture of the graphics screen's own size, into a screen.
std::unique_ptr<GraphicsScreen> readPng(const std::string& path);

}  // namespace platform
