#include "platform/charset.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace {

// Expected code points are numbers rather than characters, so that a slip in
// the table's own text cannot hide behind the same slip here.
TEST(Charset, CodePageEntriesThatAreEasyToGetWrong) {
  struct Case {
    unsigned char byte;
    std::uint32_t unicode;
  } cases[] = {
      // Byte 0 shows as a blank, the control range as its graphic symbols.
      {0x00, 0x0020},
      {0x01, 0x263A},
      {0x07, 0x2022},
      {0x0A, 0x25D9},
      {0x1B, 0x2190},
      {0x1F, 0x25BC},
      {0x20, 0x0020},
      {'A', 0x0041},
      {0x5C, 0x005C},
      {0x7E, 0x007E},
      {0x7F, 0x2302},
      {0x80, 0x00C7},
      {0x9B, 0x00A2},
      {0x9E, 0x20A7},
      {0xA9, 0x2310},
      {0xAA, 0x00AC},
      // The shades.
      {0xB0, 0x2591},
      {0xB1, 0x2592},
      {0xB2, 0x2593},
      // Single and double box-drawing lines.
      {0xB3, 0x2502},
      {0xBA, 0x2551},
      {0xBB, 0x2557},
      {0xBC, 0x255D},
      {0xBF, 0x2510},
      {0xC0, 0x2514},
      {0xC4, 0x2500},
      {0xC5, 0x253C},
      {0xC8, 0x255A},
      {0xC9, 0x2554},
      {0xCD, 0x2550},
      {0xCE, 0x256C},
      {0xD9, 0x2518},
      {0xDA, 0x250C},
      // The blocks.
      {0xDB, 0x2588},
      {0xDC, 0x2584},
      {0xDD, 0x258C},
      {0xDE, 0x2590},
      {0xDF, 0x2580},
      // Greek-looking letters that are not all Greek.
      {0xE0, 0x03B1},
      {0xE1, 0x00DF},
      {0xE6, 0x00B5},
      {0xEE, 0x03B5},
      {0xF8, 0x00B0},
      // Two different dots, the small square and the blank that is not a space.
      {0xF9, 0x2219},
      {0xFA, 0x00B7},
      {0xFD, 0x00B2},
      {0xFE, 0x25A0},
      {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.unicode, static_cast<std::uint32_t>(cp437ToUnicode(c.byte))) << int{c.byte};
  }
}

TEST(Charset, CodePageRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(byte, unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(byte)))) << byte;
  }
  EXPECT_EQ(U' ', cp437ToUnicode(0));
  EXPECT_EQ(U'A', cp437ToUnicode('A'));
  EXPECT_EQ(U'█', cp437ToUnicode(0xDB));
  EXPECT_EQ(-1, unicodeToCp437(0));
}

TEST(Charset, CharactersWithoutACodePageByte) {
  // A blank is the space, never byte 0; the control characters are not their symbols.
  EXPECT_EQ(0x20, unicodeToCp437(U' '));
  for (char32_t control = 1; control < 0x20; ++control) {
    EXPECT_EQ(-1, unicodeToCp437(control)) << static_cast<std::uint32_t>(control);
  }
  EXPECT_EQ(-1, unicodeToCp437(0x7F));
  EXPECT_EQ(0x7F, unicodeToCp437(0x2302));
  const std::uint32_t unmapped[] = {0x03B2, 0x20AC, 0x2028, 0x4E2D, 0xFFFD, 0x1F600};
  for (std::uint32_t ch : unmapped) EXPECT_EQ(-1, unicodeToCp437(ch)) << ch;
}

TEST(Charset, Utf8Encoding) {
  EXPECT_EQ("A", utf8(U'A'));
  EXPECT_EQ("\xC3\xA9", utf8(U'é'));
  EXPECT_EQ("\xE2\xA0\x80", utf8(U'\u2800'));
  EXPECT_EQ("\xF0\x9F\x98\x80", utf8(0x1F600));
}

TEST(Charset, Utf8Decoding) {
  struct Case {
    std::string text;
    std::uint32_t ch;
    std::size_t length;
  } cases[] = {
      {"A", 'A', 1},
      {"\x7F", 0x7F, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x94\x80", 0x2500, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"AB", 'A', 1},
      // A stray continuation byte is one malformed character.
      {"\x80", 0xFFFD, 1},
      {"\xBF"
       "A",
       0xFFFD, 1},
      // A cut-off sequence ends where the next character begins.
      {"\xC3"
       "A",
       0xFFFD, 1},
      {"\xE2\x94"
       "A",
       0xFFFD, 2},
      {"\xE2\x94", 0xFFFD, 2},
      {"\xF0\x9F\x98", 0xFFFD, 3},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(c.ch, static_cast<std::uint32_t>(nextCodePoint(c.text, at))) << c.text;
    EXPECT_EQ(c.length, at) << c.text;
  }
}

TEST(Charset, EveryCodePageCharacterSurvivesUtf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = cp437ToUnicode(static_cast<unsigned char>(byte));
    const std::string text = utf8(ch);
    std::size_t at = 0;
    EXPECT_EQ(ch, nextCodePoint(text, at)) << byte;
    EXPECT_EQ(text.size(), at) << byte;
  }
}

}  // namespace
}  // namespace platform
