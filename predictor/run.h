#pragma once

#include <string>
#include <string_view>

#include "common/stop.h"
#include "common/textfiles.h"
#include "predictor/run_state.h"

namespace predictor {

// Menu choice 2: one prediction run for one stock, from the ticker question
// to the chart and the listing question; returns to the menu. The run starts
// from a fresh state and leaves it in `run` when it returns.
void runPrediction(common::Files& files, RunState& run);

// Asks for the ticker and opens the run's files for it: the stock file and
// SPIN.ARM for input, then the result file, emptied. A ticker without a stock
// file is asked again while other stock files are here. Returns false, having
// opened and emptied nothing and said why on the menu's row 12, when the run
// cannot start: no stock file at all, no SPIN.ARM, or a file the run would
// empty (its result file, a dump file) that is one of its inputs; and, with
// nothing said, when the ticker is left empty.
bool openRunFiles(common::Files& files, RunState& run);

// Opens the stock file (input) and the result file (output, emptied) of the
// ticker, which must be in capitals. Stops the program when a file cannot be
// opened; a ticker that is not a plain file name opens nothing.
void openStockFiles(common::Files& files, RunState& run, const std::string& ticker);
// Opens the market file SPIN.ARM for input.
void openMarketFile(common::Files& files);

// The message of a stop, and for a failed write where the file got: "Disk
// full when writing FMC.DAT: it ends at day 178" for the result file (the day
// of its last whole line), "Disk full when writing V6C9.DAT" for another.
std::string stopMessage(const common::StopNotice& stop, std::string_view resultFile);

// How the data went on after a day: on to the next, the stock file ended
// first (EarlyEnd), the market file ended first (MarketEarlyEnd), or both
// ended together.
enum class DayEnd { Next, EarlyEnd, MarketEarlyEnd, NormalEnd };

// Reads day run.n of both input files and takes it through the windows to
// the estimate, the rating, the result line and the chart point, which come
// as rateDay says. Stops the program on a date mismatch, a field that cannot
// be taken, or files that end before the run has its first ten days.
DayEnd processDay(common::Files& files, RunState& run);

// The same day in two steps that show nothing, for runs without a screen:
// processDay shows the day number, calls enterDay, shows the day's notice
// (a date mismatch stops the program there) and calls rateDay.
struct DayEntry {
  bool datesDiffer = false;  // the stock's date is not the market's: the day was not entered
  std::string_view split;    // the split notice of the day, or empty
};
// Reads both records of day run.n and, when their dates agree, enters the day
// into the windows. Stops the program on a field that cannot be taken (named
// with its file and record) or on files that end before the run has ten days.
DayEntry enterDay(common::Files& files, RunState& run);
// Trims the windows of the day entered last and tests both files for their
// end. The day's estimate, rating, result line and chart point follow with
// those of the days around it: four days at a time, and the days left when
// the run's days end (or a stop ends them) before rateDay or enterDay returns.
DayEnd rateDay(common::Files& files, RunState& run);

// The dates of day run.n that differ, with both files: "DATE SEQUENCE ERROR
// at day 22: FMC.ARM has 930123, SPIN.ARM 930122".
std::string dateSequenceText(const RunState& run);

// The averages of the summary over the rated days; all 0 when none was rated.
struct RunAverages {
  float avgT = 0;         // the average t
  float avgP = 0;         // the p of the average t
  float avgAbsRatio = 0;  // the average |Ratio|
};
RunAverages averagesOf(const RunState& run);

// The prediction for the next trading day, from the last day of the run: its
// average price moved by Per.diff, and Per.diff itself, both to two decimals:
// "Next day: average price 48.37, -0.18 %".
std::string nextDayLine(const RunState& run);

// The end of the data: after an early end of either file the notice and a
// key, after a normal end the summary, the dumps and a key. Nothing after day 560.
void finishData(common::Files& files, RunState& run, DayEnd end);

}  // namespace predictor
