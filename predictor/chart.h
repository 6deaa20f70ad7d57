#pragma once

#include "predictor/chart_data.h"

namespace predictor {

// The chart dialogue and the chart in graphics mode, again until the user
// answers Q; entered and left in text mode.
void showChart(const ChartData& chart);

}  // namespace predictor
