#pragma once

#include <filesystem>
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

}  // namespace testing_support
