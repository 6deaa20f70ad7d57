#include <array>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/numbers.h"
#include "model/reliability.h"
#include "predictor/dumps.h"
#include "predictor/run.h"

namespace predictor {
namespace {

using common::Ending;
using common::printNumber;
using common::printText;

constexpr std::string_view kEarlyEndNotice =
    "THE STOCK FILE HAS ENDED, BUT THE MARKET FILE SPIN.ARM HAS MORE RECORDS.";
constexpr std::string_view kMarketEndBefore = "THE MARKET FILE SPIN.ARM HAS ENDED AT RECORD ";
constexpr std::string_view kMarketEndAfter = ", BUT THE STOCK FILE HAS MORE.";
constexpr std::string_view kPressAnyKey = "PRESS ANY KEY TO CONTINUE.";

constexpr std::string_view kRecordLabel = "RECORD #,(starting with N=1) =";
constexpr std::string_view kLastDateLabel = ", LAST DATE= ";
constexpr std::string_view kAverageP = "Average p for";
constexpr std::string_view kSetsLabel = "sets with 9 cases in each set= ";
constexpr std::string_view kAverageRatio =
    "Average (Absolute %Diff.)/(% std. error of the estimate)=";
constexpr std::string_view kLastRatio = "(%Diff.)/(% std. error of the estimate) for last set=";
// Without a rated set there is no average to show; the chart gets p = 0. The
// first line says why: too few days, or days enough without nine predictions
// in a row (estimates that could not be formed, prices of 0).
constexpr std::string_view kNoSetTooFewDays =
    "Average p for 0 sets: no set was rated, a run needs at least 19 days.";
constexpr std::string_view kNoSetInDays = "Average p for 0 sets: in ";
constexpr std::string_view kNoSetNoPredictions =
    " days no nine predictions in a row could be made.";
constexpr int kDaysForASet = 19;
constexpr std::array<std::string_view, 2> kNoAverages = {
    "Average (Absolute %Diff.)/(% std. error of the estimate)= none",
    "(%Diff.)/(% std. error of the estimate) for last set= none",
};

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

constexpr std::string_view kTickerLabel = "Stock ticker symbol is ";
constexpr std::string_view kTickerLineEnd = ", PRESS ANY KEY TO CONTINUE.";

// The prediction for the next trading day stands on a free row below the summary.
constexpr int kNextDayRow = 20;
constexpr std::string_view kNextDayPrice = "Next day: average price ";
constexpr std::string_view kNextDayChange = ", ";
constexpr std::string_view kPercent = " %";
// Two decimals, wide enough that no price or change overflows it.
constexpr std::string_view kTwoDecimals = "##########.##";

std::string twoDecimals(double value) {
  std::string text = common::formatTemplate(kTwoDecimals, {value});
  return text.substr(text.find_first_not_of(' '));
}

void showEarlyEnd(std::string_view notice) {
  common::setCursor(2, 1);
  printText(notice, Ending::Line);
  printText(kPressAnyKey, Ending::Line);
  common::pressAnyKey();
}

void showRecordLine(const RunState& run) {
  common::setColours(7, 0);
  common::setCursor(2, 1);
  printText(kRecordLabel);
  printNumber(run.n);
  printText(kLastDateLabel);
  printNumber(run.market.mktDate, Ending::Line);
}

void showAverages(const RunState& run, const RunAverages& averages) {
  if (run.ratedCount == 0) {
    if (run.n < kDaysForASet) {
      printText(kNoSetTooFewDays, Ending::Line);
    } else {
      printText(
          std::string(kNoSetInDays) + std::to_string(run.n) + std::string(kNoSetNoPredictions),
          Ending::Line);
    }
    common::printLines(kNoAverages);
    return;
  }
  printText(kAverageP);
  printNumber(run.ratedCount);
  printText(kSetsLabel);
  printNumber(averages.avgP, Ending::Line);
  printText(kAverageRatio);
  printNumber(averages.avgAbsRatio, Ending::Line);
  printText(kLastRatio);
  printNumber(run.ratio, Ending::Line);
}

void showExplanation(const RunState& run) {
  common::printLines(kSummaryExplanation);
  common::setColours(15, 0);
  common::printLines(kGraphNotice);
  // Three items, each fitted to the line on its own, as a long ticker shows.
  printText(kTickerLabel);
  printText(run.chart.ticker);
  printText(kTickerLineEnd, Ending::Line);
  const std::string nextDay = nextDayLine(run);
  common::setCursor(kNextDayRow, 1);
  printText(nextDay, Ending::Line);
  // A script reads the prediction from the last line of its transcript.
  if (common::redirected()) common::setClosingLine(nextDay);
  common::pressAnyKey();
}

}  // namespace

std::string nextDayLine(const RunState& run) {
  const double change = run.perDiff;
  // The estimate is of the corrected price; the day's own price moved by the
  // predicted change is the figure a quote of the next day can be held against.
  const double price = run.price * (1 + change / 100);
  const std::string sign = change > 0 ? "+" : "";
  return std::string(kNextDayPrice) + twoDecimals(price) + std::string(kNextDayChange) + sign +
         twoDecimals(change) + std::string(kPercent);
}

RunAverages averagesOf(const RunState& run) {
  if (run.ratedCount == 0) return {};
  const auto sets = static_cast<float>(run.ratedCount);
  RunAverages averages;
  averages.avgT = run.sumT / sets;
  // The p of the average t, not the average of the daily p.
  averages.avgP = model::tToP(averages.avgT);
  averages.avgAbsRatio = run.sumAbsRatio / sets;
  return averages;
}

void finishData(common::Files& files, RunState& run, DayEnd end) {
  // From here on the run waits for keys: the result file is then complete on disk.
  files.writePending();
  if (end == DayEnd::EarlyEnd) {
    showEarlyEnd(kEarlyEndNotice);
    return;
  }
  if (end == DayEnd::MarketEarlyEnd) {
    showEarlyEnd(std::string(kMarketEndBefore) + std::to_string(run.n) +
                 std::string(kMarketEndAfter));
    return;
  }
  if (end != DayEnd::NormalEnd) return;
  showRecordLine(run);
  dumpRegressionSet(run.windows, files);
  dumpLastSet(run.actualPrices, run.predictions, files);
  // The summary waits for a key: the dumps are whole on disk by then too.
  files.writePending();
  const RunAverages averages = averagesOf(run);
  if (run.ratedCount > 0) {
    run.avgT = averages.avgT;
    run.los = averages.avgP;
    run.chart.avgP = averages.avgP;
  }
  showAverages(run, averages);
  showExplanation(run);
}

}  // namespace predictor
