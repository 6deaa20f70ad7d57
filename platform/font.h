#pragma once

#include <array>
#include <cstdint>

namespace platform {

// One 8 x 14 glyph: a byte per pixel row, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 14>;

// The glyph of a character of the PC character set (code page 437).
const Glyph& fontGlyph(unsigned char ch);

}  // namespace platform
