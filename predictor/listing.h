#pragma once

#include <cstdint>
#include <string>

#include "predictor/chart_data.h"
#include "predictor/chart_series.h"

namespace predictor {

// Lists the chart series on the screen in pages of 15 lines or on the printer.
// avgP is shown as the average error level of the run.
void listChartData(const ChartData& chart);
void listChartData(const ChartSeries& chartDate, const ChartSeries& chartPrice,
                   const ChartSeries& chartPctDiff, const std::string& ticker,
                   std::int16_t recordCount, float avgP);

}  // namespace predictor
