/*
 * Converts between code page 437 bytes, Unicode characters and UTF-8 text. One table serves both
 * directions of the code page: a byte indexes it directly, and a character is searched for in it.
 * The UTF-8 functions don't use the table; decoding keeps its place in the caller's `at`.
 */
#include "platform/charset.h"

#include <array>

namespace platform {
namespace {

// Code page 437, sixteen characters a line. Byte 0 shows as a blank.
constexpr std::array<std::u32string_view, 16> kCodePage = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"};

// A row one character short would let ch % 16 read past its end, so the build fails instead.
static_assert([] {
  for (std::u32string_view row : kCodePage) {
    if (row.size() != 16) return false;
  }
  return true;
}());

}  // namespace

char32_t cp437ToUnicode(unsigned char ch) { return kCodePage[ch / 16][ch % 16]; }

int unicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  for (int byte = 1; byte < 256; ++byte) {
    // ASCII was answered above; 0x7F is still searched, as its symbol is U+2302.
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (cp437ToUnicode(static_cast<unsigned char>(byte)) == ch) return byte;
  }
  return -1;
}

std::string utf8(char32_t ch) {
  std::string text;
  if (ch < 0x80) {
    text += static_cast<char>(ch);
  } else if (ch < 0x800) {
    text += static_cast<char>(0xC0 | (ch >> 6));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    text += static_cast<char>(0xE0 | (ch >> 12));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (ch >> 18));
    text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return text;
}

// `at` must be below text.size(), since the first byte is read unchecked.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at++]);
  // Counts the continuation bytes to come; -1 marks one standing where a lead belongs.
  int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (length < 0) return 0xFFFD;
  // The mask keeps the lead's payload: E2 94 80 has length 2, so 0x0F leaves 2, then 0x94, then
  // 0x2500.
  char32_t ch = length == 0 ? lead : lead & (0x3F >> length);
  for (; length > 0; --length) {
    // The byte that breaks the sequence is not consumed, so the next call starts on it.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    ch = (ch << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return ch;
}

}  // namespace platform
