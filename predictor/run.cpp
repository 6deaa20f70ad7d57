#include "predictor/run.h"

#include <array>
#include <string>
#include <string_view>

#include "common/console.h"
#include "predictor/chart.h"
#include "predictor/datafiles.h"
#include "predictor/listing.h"

namespace predictor {
namespace {

using common::Ending;

constexpr std::string_view kTickerPrompt =
    "Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol. ";
constexpr int kTickerPromptRow = 13;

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
  files.openFile(ticker + ".ARM", common::FileMode::Input, kStockChannel);
  files.openFile(ticker + ".DAT", common::FileMode::Output, kResultChannel);
}

void openMarketFile(common::Files& files) {
  files.openFile("SPIN.ARM", common::FileMode::Input, kMarketChannel);
}

void openRunFiles(common::Files& files, RunState& run) {
  common::setCursor(kTickerPromptRow, 1);
  std::string answer;
  common::inputLine(kTickerPrompt, common::PromptForm::Plain, common::AfterEnter::LineBreak,
                    {&answer});
  openStockFiles(files, run, common::upperCase(answer));
}

void runPrediction(common::Files& files, RunState& run) {
  run = RunState{};
  files.closeAll();
  openRunFiles(files, run);
  showStartNotice();
  openMarketFile(files);

  DayEnd end = DayEnd::Next;
  for (run.n = 1; run.n <= kMaxDays; ++run.n) {
    end = processDay(files, run);
    if (end != DayEnd::Next) break;
  }
  if (run.n > kMaxDays) run.n = kMaxDays;
  finishData(files, run, end);

  files.closeAll();
  showResults(run);
}

}  // namespace predictor
