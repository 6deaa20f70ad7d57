#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics_screen.h"

namespace platform {

// The RGB values (0xRRGGBB) of the sixteen PC colours.
inline constexpr std::array<std::uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Where a picture loses detail (a terminal cell, a shrunk pixel) the colour
// that matters most is kept: the chart's price line (light red), its predicted
// change (light green) and its oscillator (yellow) before any other colour,
// the grid's light grey after them, and black, the background, never.
// Higher is more important.
inline constexpr std::array<int, 16> kColourImportance = {0, 2, 2, 2, 2, 2, 2, 1,
                                                          2, 2, 4, 2, 5, 2, 3, 2};
inline int colourImportance(std::uint8_t colour) { return kColourImportance[colour & 15]; }

// 350 screen rows are shown this high for 640 columns: the 4:3 of the monitor.
inline constexpr int kShownHeight = 480;

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size at which the 640 x 350 graphics screen is shown in an area of
// areaWidth x areaHeight device pixels. The original monitor showed it 4:3,
// so the picture is at most 4:3 (640 x 480 per factor); its width is a whole
// multiple of 640, so that every column of the 8-pixel glyphs is repeated
// alike, and each screen row gets at least one row of its own, so that no
// text loses a line. Only an area smaller than 640 x 350 shrinks it, into at
// most its own shape and at least 4:3; nothing when the area is empty.
PictureSize fitPicture(int areaWidth, int areaHeight);

// The graphics screen at `size`, one colour index per pixel, row by row, into
// `out`. Each device pixel shows the screen pixel under its centre; where the
// picture is smaller than the screen, it shows the most important colour of
// the screen pixels it covers, so that thin lines and glyph strokes stay.
void scalePicture(const GraphicsScreen& graphics, PictureSize size, std::vector<std::uint8_t>& out);

}  // namespace platform
