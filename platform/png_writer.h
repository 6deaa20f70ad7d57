#pragma once

#include <memory>
#include <string>

#include "platform/graphics_screen.h"

namespace platform {

// Writes the graphics screen as a 640 x 350 PNG with the sixteen PC colours as
// its palette, so that a picture keeps the colour index of every pixel.
// Returns false when the file cannot be written.
bool writePng(const GraphicsScreen& screen, const std::string& path);

// Reads a picture written by writePng back into a screen; nothing when the
// file is missing, is not such a picture or uses other colours.
std::unique_ptr<GraphicsScreen> readPng(const std::string& path);

}  // namespace platform
