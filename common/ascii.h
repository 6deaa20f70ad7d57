#pragma once

#include <string>
#include <string_view>

namespace common {

// Case in ASCII only: the files and keys are bytes of code page 437, whose
// letters beyond z no locale would map the way the programs expect.
constexpr char upperAscii(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
constexpr char lowerAscii(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

inline std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = upperAscii(ch);
  return result;
}

}  // namespace common
