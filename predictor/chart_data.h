#pragma once

#include <cstdint>
#include <string>

#include "predictor/chart_series.h"

namespace predictor {

// What a run leaves for its chart and its listing: the day-by-day series and
// the few figures shown beside them.
struct ChartData {
  ChartSeries date{};     // chartDate: the market date of day N, as a single
  ChartSeries price{};    // chartPrice: the uncorrected average price
  ChartSeries pctDiff{};  // chartPctDiff: the predicted percent change
  ChartOscSeries osc{};   // chartOsc: the oscillator of day N
  std::string ticker;
  std::int16_t recordCount = 0;  // the last day that stored values
  float avgP = 0;                // 0 when the run ended without a summary
};

}  // namespace predictor
