#pragma once

#include <array>
#include <cstdint>

#include "model/lag_windows.h"
#include "model/prediction_score.h"
#include "model/regression.h"
#include "predictor/chart_data.h"
#include "predictor/datafiles.h"

namespace predictor {

// A day whose windows are trimmed and whose estimate is still to come, with what its rating,
// result line and chart point take from it.
struct WaitingDay {
  std::int16_t n = 0;
  double mktDate = 0;
  float price = 0;
  std::int16_t oscY = 0;
  double trimmedPrice = 0;  // priceWin(0) as the trim may have limited it
  model::History actualPrices{};
};

// No day needs the estimate of another, so the days wait until four of them can be fitted at once
// or the run's days end, whichever comes first.
struct WaitingDays {
  model::TrimmedSets sets;
  std::array<WaitingDay, model::kSetsAtOnce> days;
};

// Everything one prediction run owns. The run driver makes it and hands it to
// each step, so that two runs can be in progress at once; a new run starts
// from a fresh value.
struct RunState {
  std::int16_t n = 0;  // N: the day, from 1 for the first record of the input files
  MarketRecord market;
  StockRecord stock;
  model::RegressionWindows windows;
  model::History actualPrices{};  // E: the corrected average prices, latest first
  model::Window predictions{};    // H: the next-day estimates, latest first
  float price = 0;                // the day's average price before any correction
  double nextDayEstimate = 0;
  float perDiff = 0;  // Per.diff: the predicted percent change
  float tStat = 0;
  float psee = 0;
  float los = 0;  // Los: the p of the day's rating
  float ratio = 0;
  std::int16_t oscY = 0;
  std::int16_t ratedCount = 0;
  float sumT = 0;
  float sumAbsRatio = 0;
  float avgT = 0;
  // The score of the predictions of the result lines written so far.
  model::PredictionScore score;
  // The series for the chart and the listing, with the ticker, the last day
  // stored and the average p.
  ChartData chart;
  WaitingDays waiting;
  // In a batch over one market file: the run that learns the market's trimmed windows for the
  // others, or the windows its runs share (see model::MarketTrims).
  model::MarketTrims* learningMarket = nullptr;
  const model::MarketTrims* sharedMarket = nullptr;
};

}  // namespace predictor
