#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode character that shows byte `ch` of the PC character set (code
// page 437), including the graphic symbols of the control range.
char32_t cp437ToUnicode(unsigned char ch);
// The PC character set byte of a Unicode character, or -1 when it has none.
// ASCII characters are themselves; NUL has none.
int unicodeToCp437(char32_t ch);
// The UTF-8 encoding of a Unicode character.
std::string utf8(char32_t ch);

// A key as the terminal library reports it: a key code (arrows, function keys,
// KEY_RESIZE...) or a typed character.
struct TerminalKey {
  bool isKeyCode;
  std::uint32_t value;
};

// The machine's keystroke for a key: a character, or NUL plus a PC scan code;
// the empty text when the PC keyboard has no such key.
std::string decodeKey(TerminalKey key);

}  // namespace platform
