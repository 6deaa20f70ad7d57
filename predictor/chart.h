#pragma once

#include <cstdint>
#include <string>

#include "predictor/chart_data.h"
#include "predictor/chart_series.h"

namespace predictor {

// The chart dialogue and the chart in graphics mode, again until the user
// answers Q; entered and left in text mode.
void showChart(const ChartData& chart);
void showChart(const ChartSeries& chartDate, const ChartSeries& chartPrice,
               const ChartSeries& chartPctDiff, const std::string& ticker, std::int16_t recordCount,
               float avgP, const ChartOscSeries& chartOsc);

}  // namespace predictor
