#pragma once

#include "predictor/chart_data.h"

namespace predictor {

// Lists the chart series on the screen in pages of 15 lines or on the printer.
// avgP is shown as the average error level of the run.
void listChartData(const ChartData& chart);

}  // namespace predictor
