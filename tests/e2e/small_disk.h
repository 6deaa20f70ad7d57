#pragma once

// Tollan on a disk that fills up, for the tests of a write that cannot finish.

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace e2e {

// Tollan with its files limited to `kilobytes`, as a disk that fills up: the
// write across the limit is cut short and the next one fails as on a full
// disk. The menu's run needs the limit's signal ignored; the batch ignores it itself.
inline testing_support::ChildExit tollanOnASmallDisk(int kilobytes,
                                                     const std::vector<std::string>& arguments,
                                                     const std::string& input = "") {
  const std::string ignore = arguments.empty() ? "trap '' XFSZ; " : "";
  std::vector<std::string> words = {
      "-c", ignore + "ulimit -f " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"", TOLLAN_BIN};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return testing_support::runChild(
      "bash", {.arguments = words, .input = input, .timeout = std::chrono::seconds(60)});
}

}  // namespace e2e
