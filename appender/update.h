#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appender/import.h"

namespace appender {

struct UpdateOptions {
  std::string indexFile;                // daily closes of the market index
  std::string armsFile;                 // daily closes of the Arms index
  std::vector<std::string> stockFiles;  // one daily price file per stock
  // The days every file keeps at most; without it as many as SPIN.ARM held
  // before. Never more than a run reads.
  std::optional<int> days;
  // Called as replaceFileSet's step: with 0 once the journal is written and
  // with k after the k-th rename.
  std::function<void(std::size_t)> replaceStep;
};

// Appends to SPIN.ARM and to the stock file of each price file the days after
// SPIN.ARM's last date that every price file has, and drops the oldest days
// so that every file keeps the same dates, at most options.days of them. The
// files are written as the import writes them: every one whole, or none.
// Refuses, writing nothing, when a named stock file is not in step with
// SPIN.ARM, or a stock file that is in step has no price file named. Days
// left out because a file lacks them are named on the errors' lines, with
// status 0 when the other days were added; so is a stock whose price file
// gives the files' last day another close than its stock file holds (prices
// adjusted since, for a split), whose new days then do not follow the old.
ImportOutcome runUpdate(const UpdateOptions& options);

}  // namespace appender
