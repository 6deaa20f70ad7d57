#pragma once

#include <cstdint>
#include <string>

#include "platform/picture.h"

namespace platform {

// Appends a picture of width x height colour indices (0..15, row by row) to
// `out` as one sixel image in the sixteen PC colours: the device control
// string with square pixels, the picture's size, the palette, then six-row
// bands, each painted first all over in its commonest colour and then in
// each other colour it holds, as a run-length coded row of its own. Every
// pixel is painted, black ones too, so the image hides whatever the terminal
// showed under it whatever its background colour; an empty picture appends
// nothing.
void encodeSixel(const std::uint8_t* pixels, int width, int height, std::string& out);

// Where the graphics screen goes as a sixel image in a terminal of columns x
// rows cells of cellWidth x cellHeight pixels: fitted (fitPicture) into all of
// it but the last row, which stays free because a terminal moves its cursor
// below an image and would scroll with no row left, and into the largest image
// the terminal said it shows (0 x 0: it did not say); centred across the
// terminal in whole cells. An empty size when the cell size is not known.
struct SixelLayout {
  PictureSize size;
  int column = 0;  // the cell (from 0) of the picture's left edge
  bool operator==(const SixelLayout&) const = default;
};
SixelLayout sixelLayout(int columns, int rows, int cellWidth, int cellHeight, PictureSize largest);

}  // namespace platform
