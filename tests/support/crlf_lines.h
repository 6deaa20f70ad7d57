#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// The lines of a file whose lines end in CR LF; a last line without its end is
// kept with a visible mark, so that a missing line end fails a comparison.
inline std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      result.push_back(bytes.substr(start) + "<no line end>");
      break;
    }
    result.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

}  // namespace testing_support
