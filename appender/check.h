#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appender {

// The verdict on one data file: "ok", or what is wrong with it.
struct FileCheck {
  std::string file;
  std::vector<std::string> problems;

  bool ok() const { return problems.empty(); }
  // "FMC.ARM: ok", or the file and its problems.
  std::string line() const;
};

// Checks the market file SPIN.ARM and every stock file of the current
// directory against it, as a run would pair them: record counts, the first
// record whose date differs, fields that are not numbers, lines that do not
// have the layout, records beyond the days a run reads; names of stock files
// that lead to no regular file. SPIN.ARM comes first.
std::vector<FileCheck> checkDirectory();

// The fields of one line of a data file as the run's field reader takes
// them: separated by blanks, or by one comma with blanks around it; after a
// last comma, and on an empty line, stands an empty field.
std::vector<std::string_view> lineFields(std::string_view line);

// `dorvane --check`: first completes a replacement of the file set that a
// kill interrupted (saying so), then one line per file on standard output;
// status 0 only when all are ok and the lines were written.
int checkCommand();

}  // namespace appender
