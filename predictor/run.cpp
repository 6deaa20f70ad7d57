#include "predictor/run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/console.h"
#include "common/stock_files.h"
#include "common/textfiles.h"
#include "platform/text_screen.h"
#include "predictor/chart.h"
#include "predictor/datafiles.h"
#include "predictor/dumps.h"
#include "predictor/listing.h"

namespace predictor {
namespace {

using common::Ending;

constexpr std::string_view kTickerPrompt =
    "Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol. ";
constexpr int kTickerPromptRow = 13;
// A refusal that asks for the ticker again stands below the prompt, on at most
// two rows; one that goes back to the menu stands on the menu's complaint row.
constexpr int kRefusalRow = 14;
constexpr std::size_t kRefusalRows = 2;
constexpr int kMenuComplaintRow = 12;
constexpr std::size_t kMenuComplaintWidth = 77;

constexpr std::string_view kNoMarketFile = "No market file SPIN.ARM here; a run reads it beside ";
constexpr std::string_view kSameFile = " is the same file as ";
constexpr std::string_view kWouldEmpty = "; a run would empty it.";

constexpr std::array<std::string_view, 4> kStartNotice = {
    "Please make sure input file #2 and input file #3 are the same length",
    "as file #1. The daily date data from file #1 is used to make a chart",
    "of the output data. At the end of the main module, I use EOF(1) statements",
    "because I want avoid INPUT PAST END errors.",
};
constexpr std::string_view kStartKey = "HIT A KEY TO START THE PROGRAM.";

constexpr std::string_view kListingQuestion = "     PRINT THE GRAPH DATA?  (Y/N)";
constexpr int kListingQuestionRow = 12;
constexpr int kListingQuestionColumn = 12;

void showStartNotice() {
  common::clearScreen();
  common::setCursor(1, 1);
  common::setColours(7, 0);
  common::printLines(kStartNotice);
  common::setColours(15, 0);
  common::printText(kStartKey, Ending::Line);
  common::waitKey();
  common::clearScreen();
  common::readKey();
}

// The chart, then the offer of its listing; any answer but Y clears the screen.
void showResults(const RunState& run) {
  showChart(run.chart);
  common::clearScreen();
  common::setCursor(kListingQuestionRow, kListingQuestionColumn);
  common::printText(kListingQuestion, Ending::Line);
  common::waitKey();
  std::string answer = common::upperCase(common::readKey());
  if (answer == "Y") {
    listChartData(run.chart);
  } else {
    common::clearScreen();
  }
}

}  // namespace

void openStockFiles(common::Files& files, RunState& run, const std::string& ticker) {
  run.chart.ticker = ticker;
  // The ticker becomes a file name; openFile refuses anything but a plain
  // name of the current directory.
  files.openFile(common::stockFileOf(ticker), common::FileMode::Input, kStockChannel);
  files.openFile(common::resultFileOf(ticker), common::FileMode::Output, kResultChannel);
}

void openMarketFile(common::Files& files) {
  files.openFile(common::kMarketFileName, common::FileMode::Input, kMarketChannel);
}

namespace {

// Why a run of the ticker cannot start, and whether another ticker may do.
struct Refusal {
  std::string message;
  bool askAgain = false;
};

// Every input is looked at before anything is opened, and every file the run
// would empty is compared with the market file and every stock file here, so
// that a run that cannot start changes no file.
std::optional<Refusal> refusalOf(const std::string& ticker) {
  const std::string stockFile = common::stockFileOf(ticker);
  // A name that is not a plain file name is refused by openFile ("Bad file name").
  if (!common::isPlainFileName(stockFile)) return std::nullopt;
  if (!common::fileExists(stockFile)) {
    const std::vector<std::string> tickers = common::stockTickersHere();
    return Refusal{
        common::noStockFileMessage(stockFile, tickers, kRefusalRows * platform::kColumns - 1),
        !tickers.empty()};
  }
  const std::string marketFile(common::kMarketFileName);
  if (!common::fileExists(marketFile)) return Refusal{std::string(kNoMarketFile) + stockFile + "."};
  // The dump files a normal end writes must not be an input either.
  std::vector<std::string> emptied = {common::resultFileOf(ticker)};
  for (std::string_view dump : kDumpFiles) emptied.emplace_back(dump);
  // Any stock file, not only this run's: a later run would read what this one wrote.
  const common::InputFiles inputs;
  for (const std::string& output : emptied) {
    if (const std::string input = inputs.sameFileAs(output); !input.empty()) {
      return Refusal{output + std::string(kSameFile) + input + std::string(kWouldEmpty)};
    }
  }
  return std::nullopt;
}

void showRefusal(const Refusal& refusal) {
  if (refusal.askAgain) {
    for (std::size_t row = 0; row < kRefusalRows; ++row) {
      common::setCursor(kRefusalRow + static_cast<int>(row), 1);
      common::clearRestOfRow();
    }
    common::setCursor(kRefusalRow, 1);
    common::printText(refusal.message);
    return;
  }
  // Back in the menu only rows 12 and 13 keep what the run left: the reason,
  // and no longer the ticker prompt.
  common::setCursor(kTickerPromptRow, 1);
  common::clearRestOfRow();
  common::setCursor(kMenuComplaintRow, 1);
  const std::string_view message = refusal.message;
  common::printLines({&message, 1}, kMenuComplaintWidth);
}

}  // namespace

bool openRunFiles(common::Files& files, RunState& run) {
  for (;;) {
    common::setCursor(kTickerPromptRow, 1);
    std::string answer;
    common::inputLine(kTickerPrompt, common::PromptForm::Plain, common::AfterEnter::LineBreak,
                      {&answer});
    const std::string ticker = common::upperCase(answer);
    // Enter alone asks for no run: back to the menu, as a key that leaves.
    if (ticker.find_first_not_of(' ') == std::string::npos) {
      common::setCursor(kTickerPromptRow, 1);
      common::clearRestOfRow();
      return false;
    }
    if (std::optional<Refusal> refusal = refusalOf(ticker)) {
      showRefusal(*refusal);
      if (refusal->askAgain) continue;
      return false;
    }
    run.chart.ticker = ticker;
    // Both inputs first, so that the result file is emptied only when the run
    // can start. openFile refuses anything but a plain name of this directory.
    files.openFile(common::stockFileOf(ticker), common::FileMode::Input, kStockChannel);
    openMarketFile(files);
    files.openFile(common::resultFileOf(ticker), common::FileMode::Output, kResultChannel);
    return true;
  }
}

std::string stopMessage(const common::StopNotice& stop, std::string_view resultFile) {
  if (!stop.failedWrite) return stop.message;
  const common::WriteStop& written = *stop.failedWrite;
  std::string message = stop.message + " when writing " + written.file;
  if (written.file != resultFile) return message;
  // A result line starts with its day.
  const std::string_view line = written.lastLine;
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  const std::string_view day = line.substr(start, line.find(',', start) - start);
  return message + (day.empty() ? ": it holds no day" : ": it ends at day " + std::string(day));
}

void runPrediction(common::Files& files, RunState& run) {
  run = RunState{};
  files.closeAll();
  if (!openRunFiles(files, run)) return;
  showStartNotice();

  try {
    DayEnd end = DayEnd::Next;
    for (run.n = 1; run.n <= kMaxDays; ++run.n) {
      end = processDay(files, run);
      if (end != DayEnd::Next) break;
    }
    if (run.n > kMaxDays) run.n = kMaxDays;
    finishData(files, run, end);
    files.closeAll();
  } catch (common::StopNotice& stop) {
    // The write may have failed long after the day it stopped at: the notice says which.
    stop.message = stopMessage(stop, common::resultFileOf(run.chart.ticker));
    throw;
  }
  showResults(run);
}

}  // namespace predictor
