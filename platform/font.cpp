#include "platform/font.h"

namespace platform {

const Glyph& fontGlyph(unsigned char) {
  static const Glyph blank{};
  return blank;
}

}  // namespace platform
