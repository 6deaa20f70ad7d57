#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that shows byte `ch` of the PC character set (code
// page 437), including the graphic symbols of the control range. Byte 0 shows
// as a blank.
char32_t cp437ToUnicode(unsigned char ch);
// The PC character set byte of a Unicode character, or -1 when it has none.
// ASCII characters are themselves; NUL and the other control characters have
// none, since their bytes stand for graphic symbols.
int unicodeToCp437(char32_t ch);

// The UTF-8 encoding of a Unicode character.
std::string utf8(char32_t ch);
// The code point of UTF-8 text that starts at `at`, which moves past it; a
// malformed or cut-off sequence gives U+FFFD and moves past its valid part.
char32_t nextCodePoint(std::string_view text, std::size_t& at);

}  // namespace platform
