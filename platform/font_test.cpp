#include "platform/font.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

bool isBlank(const Glyph& glyph) {
  for (std::uint8_t bits : glyph)
    if (bits != 0) return false;
  return true;
}

TEST(Font, EveryPrintableAsciiCharacterHasItsOwnGlyph) {
  std::set<Glyph> seen;
  for (int ch = 0x21; ch <= 0x7E; ++ch) {
    EXPECT_FALSE(isBlank(fontGlyph(static_cast<unsigned char>(ch)))) << static_cast<char>(ch);
    seen.insert(fontGlyph(static_cast<unsigned char>(ch)));
  }
  EXPECT_EQ(0x7Eu - 0x21u + 1u, seen.size());
}

TEST(Font, CodePage437Positions) {
  EXPECT_TRUE(isBlank(fontGlyph(' ')));
  EXPECT_TRUE(isBlank(fontGlyph(0x00)));
  EXPECT_TRUE(isBlank(fontGlyph(0xFF)));
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(full, fontGlyph(0xDB));
  // Box drawing, accented letters, symbols and the pictures of control codes.
  for (unsigned char ch : {0xB3, 0xC4, 0xC9, 0xBC, 0x82, 0x9A, 0xE1, 0xF8, 0x01, 0x18})
    EXPECT_FALSE(isBlank(fontGlyph(ch))) << static_cast<int>(ch);
  // The vertical bar of the box set has its bits in one column on every row.
  const Glyph& bar = fontGlyph(0xB3);
  for (std::uint8_t bits : bar) EXPECT_EQ(bar[0], bits);
  EXPECT_NE(fontGlyph('0'), fontGlyph('O'));
}

}  // namespace
}  // namespace platform
