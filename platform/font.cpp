#include "platform/font.h"

#include <array>

namespace platform {
namespace {

// Terminus 8 x 14 in the order of code page 437; see platform/FONT-LICENSE.
constexpr std::array<Glyph, 256> kGlyphs = {{
#include "platform/font_data.inc"
}};

}  // namespace

const Glyph& fontGlyph(unsigned char ch) { return kGlyphs[ch]; }

}  // namespace platform
