#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/curses.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

std::string special(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

TEST(KeyDecoder, CharactersAndEditingKeys) {
  struct Case {
    std::uint32_t ch;
    std::string keystroke;
  } cases[] = {
      {'a', "a"},   {'Z', "Z"},   {' ', " "},  {'~', "~"}, {'7', "7"},
      {'\r', "\r"}, {'\n', "\r"}, {127, "\b"}, {8, "\b"},  {27, "\x1b"},
      {'\t', "\t"}, {1, ""},      {3, ""},     {0, ""},    {0x1F, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.keystroke, decodeKey({false, c.ch})) << c.ch;
}

TEST(KeyDecoder, NonAsciiCharactersBecomeTheirCodePageByte) {
  struct Case {
    char32_t ch;
    std::string keystroke;
  } cases[] = {
      {U'é', "\x82"}, {U'Ç', "\x80"}, {U'ü', "\x81"}, {U'£', "\x9C"}, {U'░', "\xB0"},
      {U'─', "\xC4"}, {U'α', "\xE0"}, {U'²', "\xFD"}, {U'☺', "\x01"}, {U'⌂', "\x7F"},
      {U'€', ""},     {U'中', ""},    {0x1F600, ""},  {0xFFFF, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.keystroke, decodeKey({false, static_cast<std::uint32_t>(c.ch)}))
        << static_cast<std::uint32_t>(c.ch);
  }
}

TEST(KeyDecoder, SpecialKeysBecomeScanCodes) {
  struct Case {
    int code;
    std::string keystroke;
  } cases[] = {
      {KEY_UP, special(0x48)},
      {KEY_DOWN, special(0x50)},
      {KEY_LEFT, special(0x4B)},
      {KEY_RIGHT, special(0x4D)},
      {KEY_HOME, special(0x47)},
      {KEY_END, special(0x4F)},
      {KEY_PPAGE, special(0x49)},
      {KEY_NPAGE, special(0x51)},
      {KEY_IC, special(0x52)},
      {KEY_DC, special(0x53)},
      // The keypad's corners without Num Lock are Home, PgUp, End and PgDn.
      {KEY_A1, special(0x47)},
      {KEY_A3, special(0x49)},
      {KEY_C1, special(0x4F)},
      {KEY_C3, special(0x51)},
      {KEY_F0 + 1, special(0x3B)},
      {KEY_F0 + 5, special(0x3F)},
      {KEY_F0 + 10, special(0x44)},
      {KEY_F0 + 11, special(0x85)},
      {KEY_F0 + 12, special(0x86)},
      {KEY_ENTER, "\r"},
      {KEY_BACKSPACE, "\b"},
      {KEY_F0 + 13, ""},
      {KEY_MOUSE, ""},
      {KEY_RESIZE, ""},
      // The centre of the keypad has no keystroke of its own.
      {KEY_B2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.keystroke, decodeKey({true, static_cast<std::uint32_t>(c.code)})) << c.code;
  }
}

TEST(KeyDecoder, CodePageRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(byte, unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(byte)))) << byte;
  }
  EXPECT_EQ(U' ', cp437ToUnicode(0));
  EXPECT_EQ(U'A', cp437ToUnicode('A'));
  EXPECT_EQ(U'█', cp437ToUnicode(0xDB));
  EXPECT_EQ(-1, unicodeToCp437(0));
}

TEST(KeyDecoder, Utf8Encoding) {
  EXPECT_EQ("A", utf8(U'A'));
  EXPECT_EQ("\xC3\xA9", utf8(U'é'));
  EXPECT_EQ("\xE2\xA0\x80", utf8(U'\u2800'));
  EXPECT_EQ("\xF0\x9F\x98\x80", utf8(0x1F600));
}

}  // namespace
}  // namespace platform
