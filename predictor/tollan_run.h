#pragma once

// For tests only: a whole run of Tollan in-process and what its results are
// compared by. It stands here, not in tests/support, because it needs the
// predictor; the programs never include it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/program.h"
#include "predictor/menu.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace testing_support {

inline void copyFileInto(const ScratchDir& dir, const std::filesystem::path& from) {
  std::filesystem::copy_file(from, dir.path() / from.filename(),
                             std::filesystem::copy_options::overwrite_existing);
}

// One prediction run of Tollan in-process, through a pipe-like driver: menu
// choice 2, the ticker, the start key and the summary key, then Q at the
// chart, N at the listing question and 4 to end the program.
struct InProcessRun {
  int status = -1;
  platform::ScriptedDriver driver;

  explicit InProcessRun(const std::string& ticker) {
    driver.redirected(true).type("2\n" + ticker + "\n  q\nN4\n");
    status = common::runProgram(driver, nullptr, "Tollan  ", predictor::tollanMain);
  }

  // The screen at the first wait whose row starts with the text, or null.
  const platform::ScriptedDriver::Snapshot* snapshotWith(int row, const std::string& text) const {
    for (const auto& shot : driver.snapshots) {
      if (shot.text.rowText(row).rfind(text, 0) == 0) return &shot;
    }
    return nullptr;
  }
};

// The result file of an in-process run of the ticker in the current directory.
inline std::string runResult(const std::string& ticker) {
  InProcessRun run(ticker);
  if (run.status != 0)
    return "(the run of " + ticker + " ended with " + std::to_string(run.status) + ")";
  std::ifstream in(ticker + ".DAT", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where two result files differ in what does not depend on the prices'
// scale (N, the date, Per.diff, Los and Ratio), or nothing. The run computes
// in binary, so figures of scaled prices may differ in their seventh digit.
inline std::string differentChanges(const std::string& a, const std::string& b) {
  const std::vector<std::string> linesA = crlfLines(a), linesB = crlfLines(b);
  if (linesA.empty()) return "no result line";
  if (linesA.size() != linesB.size()) {
    return std::to_string(linesA.size()) + " result lines, then " + std::to_string(linesB.size());
  }
  auto fieldsOf = [](const std::string& line) {
    std::vector<double> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(std::atof(line.substr(start, comma - start).c_str()));
      if (comma == std::string::npos) return fields;
      start = comma + 1;
    }
  };
  for (std::size_t i = 0; i < linesA.size(); ++i) {
    const std::vector<double> x = fieldsOf(linesA[i]), y = fieldsOf(linesB[i]);
    if (x.size() != 6 || y.size() != 6)
      return "not a result line: " + linesA[i] + " / " + linesB[i];
    for (std::size_t f : {0u, 1u, 3u, 4u, 5u}) {
      if (std::fabs(x[f] - y[f]) > 1e-5 * std::max(1.0, std::fabs(x[f]))) {
        return "line " + std::to_string(i + 1) + ": " + linesA[i] + " / " + linesB[i];
      }
    }
  }
  return "";
}

}  // namespace testing_support
