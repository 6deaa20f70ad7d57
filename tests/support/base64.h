// Reading base64 text back into bytes, for the tests that take a picture
// out of the kitty commands the program sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

// The bytes of `text`, up to its first '='; nothing where a character is no base64 digit.
inline std::optional<std::string> fromBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t value = digits.find(c);
    if (value == std::string::npos) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace testing_support
