#include "platform/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/curses.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

// Code page 437, sixteen characters a line. Byte 0 shows as a blank.
constexpr std::array<std::u32string_view, 16> kCodePage = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"};

static_assert([] {
  for (std::u32string_view row : kCodePage) {
    if (row.size() != 16) return false;
  }
  return true;
}());

struct KeyCode {
  int code;
  unsigned char scanCode;
};

// Curses key codes of the special keys of a PC keyboard. The keypad's corner
// keys are what some terminals send for Home, PgUp, End and PgDn.
constexpr KeyCode kSpecialKeys[] = {
    {KEY_UP, scan::kUp},        {KEY_DOWN, scan::kDown},      {KEY_LEFT, scan::kLeft},
    {KEY_RIGHT, scan::kRight},  {KEY_HOME, scan::kHome},      {KEY_END, scan::kEnd},
    {KEY_PPAGE, scan::kPageUp}, {KEY_NPAGE, scan::kPageDown}, {KEY_IC, scan::kInsert},
    {KEY_DC, scan::kDelete},    {KEY_A1, scan::kHome},        {KEY_A3, scan::kPageUp},
    {KEY_C1, scan::kEnd},       {KEY_C3, scan::kPageDown},    {KEY_F0 + 11, scan::kF11},
    {KEY_F0 + 12, scan::kF12},
};

std::string special(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace

char32_t cp437ToUnicode(unsigned char ch) { return kCodePage[ch / 16][ch % 16]; }

int unicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  for (int byte = 1; byte < 256; ++byte) {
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

std::string decodeKey(TerminalKey key) {
  if (key.isKeyCode) {
    const int code = static_cast<int>(key.value);
    if (code == KEY_ENTER) return std::string(1, kEnter);
    if (code == KEY_BACKSPACE) return std::string(1, kBackspace);
    if (code >= KEY_F0 + 1 && code <= KEY_F0 + 10) {
      return special(static_cast<unsigned char>(scan::kF1 + (code - KEY_F0 - 1)));
    }
    for (const KeyCode& entry : kSpecialKeys) {
      if (entry.code == code) return special(entry.scanCode);
    }
    return {};
  }
  const char32_t ch = key.value;
  switch (ch) {
    case U'\r':
    case U'\n':
      return std::string(1, kEnter);
    case 0x7F:
    case U'\b':
      return std::string(1, kBackspace);
    case 0x1B:
      return std::string(1, kEscape);
    case U'\t':
      return "\t";
    default:
      break;
  }
  // Other control characters have no key of their own on the PC.
  if (ch < 0x20) return {};
  const int byte = unicodeToCp437(ch);
  if (byte < 0) return {};
  return std::string(1, static_cast<char>(byte));
}

}  // namespace platform
