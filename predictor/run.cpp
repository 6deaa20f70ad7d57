#include "predictor/run.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/textfiles.h"
#include "predictor/adjustments.h"
#include "predictor/chart.h"
#include "predictor/datafiles.h"
#include "predictor/dumps.h"
#include "predictor/listing.h"
#include "predictor/oscillator.h"
#include "predictor/regression.h"
#include "predictor/reliability.h"
#include "predictor/run_state.h"
#include "predictor/windows.h"

namespace predictor {
namespace {

using common::Ending;
using common::printNumber;
using common::printText;

// Allocated once, so that a run allocates nothing while it is in progress.
RunState& run() {
  static const std::unique_ptr<RunState> state = std::make_unique<RunState>();
  return *state;
}

constexpr std::array<std::string_view, 4> kStartNotice = {
    "Please make sure input file #2 and input file #3 are the same length",
    "as file #1. The daily date data from file #1 is used to make a chart",
    "of the output data. At the end of the main module, I use EOF(1) statements",
    "because I want avoid INPUT PAST END errors.",
};

constexpr std::string_view kEarlyEndNotice =
    "THE STOCK FILE HAS ENDED, BUT THE MARKET FILE SPIN.ARM HAS MORE RECORDS.";

constexpr std::array<std::string_view, 8> kSummaryExplanation = {
    "A set consists of the 9 pairs from E(0),H(1) to E(8),H(9), where E(0) is the",
    "latest average stock price of the set and H(1) the previous day's prediction",
    "of it. If H(x) is used to predict E(x-1), p is the probability of error for",
    "the set: the probability of error due to chance for a set of 2 variables and",
    "9 cases. Values of p < .05 are usually considered significant. The variables",
    "written to disk are N, SP.yymmdd, Price, Per.diff, Los and Ratio, where Ratio",
    "is (%Diff.)/(% std. error of the estimate). Stocks with high average Ratio",
    "values should be good stocks in which to invest.",
};

constexpr std::array<std::string_view, 4> kGraphNotice = {
    "A GRAPH WILL COME UP ON THE MONITOR AT THE END OF THIS TEXT. THE RED LINE",
    "REFERS TO THE AVERAGE STOCK PRICE. ITS VERTICAL SCALE IS SHOWN ON THE LEFT",
    "LEFT-HAND SIDE OF THE CHART. THE STIPPLED GREEN LINE REFERS TO THE NEXT-DAY",
    "PREDICTED PERCENT PRICE CHANGE WHOSE SCALE IS ON THE RIGHTSIDE OF THE CHART.",
};

template <std::size_t N>
void printLines(const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) printText(line, Ending::Line);
}

void pause() {
  common::waitKey();
  common::readKey();
}

// A value that cannot be formed (a zero price, an overflowing quotient)
// becomes 0 so that no infinity reaches a file or the screen.
float finiteSingle(double value) {
  float single = static_cast<float>(value);
  return std::isfinite(single) ? single : 0.0f;
}

void showSummary() {
  RunState& r = run();
  common::setColours(7, 0);
  common::setCursor(2, 1);
  printText("RECORD #,(starting with N=1) =");
  printNumber(r.n);
  printText(", LAST DATE= ");
  printNumber(r.market.mktDate, Ending::Line);
  dumpRegressionSet(r.priceWin, r.timeWin, r.lagPriceWin, r.indexBWin, r.indexAWin, r.closeWin);
  dumpLastSet(r.e, r.h);
  if (r.ratedCount > 0) {
    r.avgT = r.sumT / static_cast<float>(r.ratedCount);
    r.los = tToP(r.avgT);
    r.avgP = r.los;
    printText("Average p for");
    printNumber(r.ratedCount);
    printText("sets with 9 cases in each set= ");
    printNumber(r.avgP, Ending::Line);
    printText("Average (Absolute %Diff.)/(% std. error of the estimate)=");
    printNumber(r.sumAbsRatio / static_cast<float>(r.ratedCount), Ending::Line);
    printText("(%Diff.)/(% std. error of the estimate) for last set=");
    printNumber(r.ratio, Ending::Line);
  } else {
    // Without a rated set there is no average to show; the chart gets p = 0.
    printText("Average p for 0 sets: no set was rated, a run needs at least 19 days.",
              Ending::Line);
    printText("Average (Absolute %Diff.)/(% std. error of the estimate)= none", Ending::Line);
    printText("(%Diff.)/(% std. error of the estimate) for last set= none", Ending::Line);
  }
  printLines(kSummaryExplanation);
  common::setColours(15, 0);
  printLines(kGraphNotice);
  // Three items, each fitted to the line on its own, as a long ticker shows.
  printText("Stock ticker symbol is ");
  printText(r.ticker);
  printText(", PRESS ANY KEY TO CONTINUE.", Ending::Line);
  pause();
}

enum class DayEnd { Next, EarlyEnd, NormalEnd };

DayEnd processDay() {
  RunState& r = run();
  common::setCursor(1, 26);
  printNumber(r.n, Ending::Line);
  common::setCursor(1, 1);
  printText("DAYS (starting with N=1)=", Ending::Line);

  r.market = readMarketRecord();
  r.stock = readStockRecord();
  if (r.stock.stkDate != r.market.mktDate) {
    printText("DATE SEQUENCE ERROR", Ending::Line);
    common::stopWithNotice("STOP");
  }

  shiftWindows(r.priceWin, r.lagPriceWin, r.indexBWin, r.indexAWin, r.closeWin);
  r.priceWin[0] = (r.stock.stkOpen + r.stock.stkHigh + r.stock.stkLow + r.stock.stkClose) / 4;
  r.price = static_cast<float>(r.priceWin[0]);
  r.timeWin = timeFactors();
  r.indexBWin[0] = r.market.mktIndexB;
  r.indexAWin[0] = r.market.mktIndexA / 100;
  r.closeWin[0] = r.stock.stkClose;
  std::string_view split = applyAdjustments(r.ticker, r.stock.stkDate, r.priceWin, r.closeWin);
  if (!split.empty()) {
    common::setCursor(24, 1);
    printText(split, Ending::Line);
  }
  r.lagPriceWin[0] = r.priceWin[0];
  shiftE(r.e);
  r.e[0] = r.priceWin[0];
  if (r.e[kHistoryLength - 1] != 0) r.oscY = oscillator(r.e);
  if (r.priceWin[kWindowLength - 1] == 0) return DayEnd::Next;

  r.nextDayEstimate =
      estimateNextDay(r.priceWin, r.timeWin, r.lagPriceWin, r.indexBWin, r.indexAWin, r.closeWin);
  shiftH(r.h);
  r.h[0] = r.nextDayEstimate;
  r.perDiff = finiteSingle((r.h[0] - r.priceWin[0]) * 100 / r.priceWin[0]);
  if (r.h[kWindowLength - 1] != 0) {
    ++r.ratedCount;
    SetRating rating = rateSet(r.e, r.h);
    r.tStat = rating.tStat;
    r.psee = rating.psee;
    r.sumT = r.sumT + r.tStat;
    r.ratio = finiteSingle(static_cast<double>(r.perDiff) / r.psee);
    r.sumAbsRatio = r.sumAbsRatio + std::fabs(r.ratio);
    r.los = tToP(r.tStat);
    writeResultLine(r.n, r.market.mktDate, r.price, r.perDiff, r.los, r.ratio);
  }
  r.chartDate[r.n] = static_cast<float>(r.market.mktDate);
  r.chartPrice[r.n] = r.price;
  r.chartPctDiff[r.n] = r.perDiff;
  r.chartOsc[r.n] = r.oscY;
  r.recordCount = r.n;

  bool stockEnded = common::atEnd(kStockChannel);
  bool marketEnded = common::atEnd(kMarketChannel);
  if (stockEnded && !marketEnded) {
    common::setCursor(2, 1);
    printText(kEarlyEndNotice, Ending::Line);
    printText("PRESS ANY KEY TO CONTINUE.", Ending::Line);
    pause();
    return DayEnd::EarlyEnd;
  }
  if (stockEnded && marketEnded) {
    showSummary();
    return DayEnd::NormalEnd;
  }
  return DayEnd::Next;
}

}  // namespace

const RunState& currentRun() { return run(); }

void openRunFiles() {
  RunState& r = run();
  common::setCursor(13, 1);
  std::string answer;
  common::inputLine("Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol. ",
                    common::PromptForm::Plain, common::AfterEnter::LineBreak, {&answer});
  r.ticker = common::upperCase(answer);
  // The ticker becomes a file name; openFile refuses anything but a plain
  // name of the current directory.
  common::openFile(r.ticker + ".ARM", common::FileMode::Input, kStockChannel);
  common::openFile(r.ticker + ".DAT", common::FileMode::Output, kResultChannel);
}

void runPrediction() {
  run() = RunState{};
  common::closeAll();
  openRunFiles();
  common::clearScreen();
  common::setCursor(1, 1);
  common::setColours(7, 0);
  printLines(kStartNotice);
  common::setColours(15, 0);
  printText("HIT A KEY TO START THE PROGRAM.", Ending::Line);
  common::waitKey();
  common::clearScreen();
  common::readKey();
  common::openFile("SPIN.ARM", common::FileMode::Input, kMarketChannel);

  RunState& r = run();
  for (r.n = 1; r.n <= kMaxDays; ++r.n) {
    if (processDay() != DayEnd::Next) break;
  }
  if (r.n > kMaxDays) r.n = kMaxDays;

  common::closeAll();
  showChart(r.chartDate, r.chartPrice, r.chartPctDiff, r.ticker, r.recordCount, r.avgP, r.chartOsc);
  common::clearScreen();
  common::setCursor(12, 12);
  printText("     PRINT THE GRAPH DATA?  (Y/N)", Ending::Line);
  common::waitKey();
  std::string answer = common::upperCase(common::readKey());
  if (answer == "Y") {
    listChartData(r.chartDate, r.chartPrice, r.chartPctDiff, r.ticker, r.recordCount, r.avgP);
  } else {
    common::clearScreen();
  }
}

}  // namespace predictor
