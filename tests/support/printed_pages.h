#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scripted_driver.h"

namespace testing_support {

// The lines of each page as printed, blanks included: the transcript between
// one wait and the next, after the line break of the clear that starts a page.
inline std::vector<std::vector<std::string>> printedPages(const platform::ScriptedDriver& driver) {
  std::vector<std::vector<std::string>> pages;
  std::size_t from = 0;
  for (const platform::ScriptedDriver::Snapshot& snapshot : driver.snapshots) {
    std::string text = driver.transcript.substr(from, snapshot.transcriptLength - from);
    from = snapshot.transcriptLength;
    std::vector<std::string> lines;
    if (text.starts_with('\n')) text.erase(0, 1);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    pages.push_back(lines);
  }
  return pages;
}

}  // namespace testing_support
