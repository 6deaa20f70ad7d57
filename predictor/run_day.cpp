#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/numbers.h"
#include "common/stock_files.h"
#include "common/stop.h"
#include "model/adjustments.h"
#include "model/lag_windows.h"
#include "model/oscillator.h"
#include "model/regression.h"
#include "model/reliability.h"
#include "platform/machine.h"
#include "predictor/datafiles.h"
#include "predictor/run.h"

namespace predictor {
namespace {

using common::Ending;
using model::kHistoryLength;
using model::kWindowLength;

constexpr std::string_view kDaysLabel = "DAYS (starting with N=1)=";
constexpr int kDayNumberColumn = 26;
constexpr std::string_view kDateSequenceError = "DATE SEQUENCE ERROR";
constexpr std::string_view kHalt = "STOP";
// Split messages stand on the last row of the text area, below the run's other lines.
constexpr int kSplitMessageRow = 24;
constexpr std::string_view kTooFewDays = ": a run needs at least 10 days";
constexpr std::string_view kEndsAfter = " after record ";
constexpr std::string_view kZeroPrice = ": the last 10 days hold a price of 0";

// A value that cannot be formed (a zero price, an overflowing quotient)
// becomes 0 so that no infinity reaches a file or the screen.
float finiteSingle(double value) {
  float single = static_cast<float>(value);
  return std::isfinite(single) ? single : 0.0f;
}

void showDayNumber(std::int16_t n) {
  common::setCursor(1, kDayNumberColumn);
  common::printNumber(n, Ending::Line);
  common::setCursor(1, 1);
  common::printText(kDaysLabel, Ending::Line);
}

// A sum too large for a single stays at the largest one, so that no infinity
// reaches the summary.
float boundedSum(float sum, float term) {
  const float total = sum + term;
  return std::isfinite(total) ? total : std::numeric_limits<float>::max();
}

// The end of the files is first tested after day 10, and only on days whose
// windows are full; a file that ends before then is named here, with what it lacked.
void stopAtAnEndNotTested(common::Files& files, const RunState& run) {
  const bool marketEnded = files.atEnd(kMarketChannel);
  const bool stockEnded = files.atEnd(kStockChannel);
  if (!marketEnded && !stockEnded) return;
  std::string ended = marketEnded ? std::string(common::kMarketFileName) : "";
  if (stockEnded) {
    ended += (marketEnded ? " and " : "") + common::stockFileOf(run.chart.ticker);
  }
  const int records = run.n - 1;
  if (run.n <= kWindowLength) {
    common::stopWithNotice(ended + (marketEnded && stockEnded ? " have " : " has ") +
                           std::to_string(records) + (records == 1 ? " record" : " records") +
                           std::string(kTooFewDays));
  }
  common::stopWithNotice(ended + (marketEnded && stockEnded ? " end" : " ends") +
                         std::string(kEndsAfter) + std::to_string(records) +
                         std::string(kZeroPrice));
}

// The day enters entry 0 of the windows, corrected for dividends and splits,
// and the actual prices, from which the oscillator is formed.
std::string_view updateWindows(RunState& run) {
  model::RegressionWindows& w = run.windows;
  const StockRecord& stock = run.stock;
  model::shiftWindows(w);
  w.priceWin[0] = (stock.stkOpen + stock.stkHigh + stock.stkLow + stock.stkClose) / 4;
  run.price = static_cast<float>(w.priceWin[0]);
  w.timeWin = model::timeFactors();
  w.armsIndexWin[0] = run.market.armsIndex;
  w.indexCloseWin[0] = run.market.indexClose / 100;
  w.closeWin[0] = stock.stkClose;
  std::string_view split =
      model::applyAdjustments(run.chart.ticker, stock.stkDate, w.priceWin, w.closeWin);
  w.lagPriceWin[0] = w.priceWin[0];
  model::shiftE(run.actualPrices);
  run.actualPrices[0] = w.priceWin[0];
  if (run.actualPrices[kHistoryLength - 1] != 0) run.oscY = model::oscillator(run.actualPrices);
  return split;
}

// The day's predicted change; with a rating (once nine predictions stood beside their prices),
// its result line; and the day's chart point.
void rateWithEstimate(common::Files& files, RunState& run, const WaitingDay& day, double estimate,
                      const model::SetRating* rating) {
  run.nextDayEstimate = estimate;
  run.perDiff = finiteSingle((estimate - day.trimmedPrice) * 100 / day.trimmedPrice);
  if (rating != nullptr) {
    ++run.ratedCount;
    run.tStat = rating->tStat;
    run.psee = rating->psee;
    run.sumT = run.sumT + run.tStat;
    run.ratio = finiteSingle(static_cast<double>(run.perDiff) / run.psee);
    run.sumAbsRatio = boundedSum(run.sumAbsRatio, std::fabs(run.ratio));
    run.los = model::tToP(run.tStat);
    writeResultLine(files, day.n, day.mktDate, day.price, run.perDiff, run.los, run.ratio);
    run.score.addLine(day.n, day.price, run.perDiff);
  }
  ChartData& chart = run.chart;
  chart.date[day.n] = static_cast<float>(day.mktDate);
  chart.price[day.n] = day.price;
  chart.pctDiff[day.n] = run.perDiff;
  chart.osc[day.n] = day.oscY;
  chart.recordCount = day.n;
}

// The ratings of four waiting days side by side, where they are four days in a row with nine
// predictions before them: their sets then lie in the last day's actual prices and in the
// predictions, each a few places further on. False, with nothing done, otherwise.
bool rateFourAtOnce(const RunState& run, int count, const double (&estimates)[model::kSetsAtOnce],
                    model::SetRating (&ratings)[model::kSetsAtOnce]) {
  const WaitingDays& waiting = run.waiting;
  if (count != model::kSetsAtOnce) return false;
  const model::History& last = waiting.days[model::kSetsAtOnce - 1].actualPrices;
  for (int i = 0; i + 1 < model::kSetsAtOnce; ++i) {
    const model::History& day = waiting.days[static_cast<std::size_t>(i)].actualPrices;
    if (std::memcmp(day.data(), last.data() + model::kSetsAtOnce - 1 - i,
                    (kHistoryLength - model::kSetsAtOnce + 1) * sizeof(double)) != 0) {
      return false;
    }
  }
  // The predictions as the last of the four days has them, and the three it has dropped.
  double predicted[kWindowLength + model::kSetsAtOnce - 1];
  for (int i = 0; i < model::kSetsAtOnce; ++i) {
    predicted[i] = estimates[model::kSetsAtOnce - 1 - i];
  }
  for (int k = 0; k + 1 < kWindowLength; ++k) {
    predicted[model::kSetsAtOnce + k] = run.predictions[static_cast<std::size_t>(k)];
  }
  // Each day's set is rated once nine predictions stand before its own.
  for (int i = 0; i < model::kSetsAtOnce; ++i) {
    if (predicted[kWindowLength + model::kSetsAtOnce - 2 - i] == 0) return false;
  }
  model::rateFourSets(last.data(), predicted, ratings);
  return true;
}

// The days that wait, fitted together; their predictions stored and their sets rated one after
// the other, where the chains of divisions of the four overlap; then each day to its result line
// in its order.
void rateWaitingDays(common::Files& files, RunState& run) {
  WaitingDays& waiting = run.waiting;
  const int count = waiting.sets.count();
  if (count == 0) return;
  double estimates[model::kSetsAtOnce];
  waiting.sets.estimates(estimates);
  model::SetRating ratings[model::kSetsAtOnce];
  bool rated[model::kSetsAtOnce];
  const bool together = rateFourAtOnce(run, count, estimates, ratings);
  for (int i = 0; i < count; ++i) {
    model::shiftH(run.predictions);
    run.predictions[0] = estimates[i];
    rated[i] = run.predictions[kWindowLength - 1] != 0;
    if (rated[i] && !together) {
      ratings[i] = model::rateSet(waiting.days[i].actualPrices, run.predictions);
    }
  }
  for (int i = 0; i < count; ++i) {
    rateWithEstimate(files, run, waiting.days[i], estimates[i], rated[i] ? &ratings[i] : nullptr);
  }
}

// A stop while days wait rates them first, so that the result file holds every day before the
// one that stopped the run, as if each day had been rated as it came.
template <typename Step>
auto ratingWaitingDaysOnStop(common::Files& files, RunState& run, Step step) {
  try {
    return step();
  } catch (...) {
    rateWaitingDays(files, run);
    throw;
  }
}

DayEnd dataEnd(common::Files& files) {
  bool stockEnded = files.atEnd(kStockChannel);
  bool marketEnded = files.atEnd(kMarketChannel);
  if (stockEnded && !marketEnded) return DayEnd::EarlyEnd;
  if (stockEnded && marketEnded) return DayEnd::NormalEnd;
  if (marketEnded) return DayEnd::MarketEarlyEnd;
  return DayEnd::Next;
}

}  // namespace

DayEntry enterDay(common::Files& files, RunState& run) {
  ratingWaitingDaysOnStop(files, run, [&] {
    stopAtAnEndNotTested(files, run);
    run.market = readMarketRecord(files, run.n);
    run.stock = readStockRecord(files, run.n);
  });
  // The stock's date must be the market's, or the day belongs to no market day; the run stops.
  if (run.stock.stkDate != run.market.mktDate) {
    rateWaitingDays(files, run);
    return {.datesDiffer = true, .split = {}};
  }
  return {.datesDiffer = false, .split = updateWindows(run)};
}

DayEnd rateDay(common::Files& files, RunState& run) {
  // Until ten days stand in the windows there is nothing to fit and no end test; a price of 0
  // that stayed in them does the same later on, and on the last day a run reads the days that
  // wait are rated all the same.
  if (run.windows.priceWin[kWindowLength - 1] == 0) {
    if (run.n >= kMaxDays) rateWaitingDays(files, run);
    return DayEnd::Next;
  }
  model::RegressionWindows& w = run.windows;
  if (run.learningMarket != nullptr) {
    run.learningMarket->learn(run.n, w);
  } else if (run.sharedMarket != nullptr) {
    run.sharedMarket->trim(run.n, w);
  } else {
    model::trimCases(w);
  }
  WaitingDays& waiting = run.waiting;
  waiting.days[static_cast<std::size_t>(waiting.sets.count())] = {
      .n = run.n,
      .mktDate = run.market.mktDate,
      .price = run.price,
      .oscY = run.oscY,
      .trimmedPrice = w.priceWin[0],
      .actualPrices = run.actualPrices,
  };
  waiting.sets.add(w);
  const DayEnd end = ratingWaitingDaysOnStop(files, run, [&] { return dataEnd(files); });
  if (waiting.sets.full() || end != DayEnd::Next || run.n >= kMaxDays) {
    rateWaitingDays(files, run);
  }
  return end;
}

std::string dateSequenceText(const RunState& run) {
  return std::string(kDateSequenceError) + " at day " + std::to_string(run.n) + ": " +
         common::stockFileOf(run.chart.ticker) + " has " + common::listForm(run.stock.stkDate) +
         ", " + std::string(common::kMarketFileName) + " " + common::listForm(run.market.mktDate);
}

DayEnd processDay(common::Files& files, RunState& run) {
  // A run has no key wait until its end; an interrupt must not wait for it.
  ratingWaitingDaysOnStop(files, run, [] { platform::endIfInterrupted(); });
  showDayNumber(run.n);
  const DayEntry entry = enterDay(files, run);
  if (entry.datesDiffer) {
    common::printText(dateSequenceText(run), Ending::Line);
    common::stopWithNotice(kHalt, common::StopKind::Halt);
  }
  if (!entry.split.empty()) {
    common::setCursor(kSplitMessageRow, 1);
    common::printText(entry.split, Ending::Line);
  }
  return rateDay(files, run);
}

}  // namespace predictor
