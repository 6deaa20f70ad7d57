#pragma once

#include <string>
#include <string_view>

#include "predictor/chart_data.h"

namespace predictor {

// Lists the chart series on the screen in pages of 15 lines, which Esc or Q
// at any pause leaves, or on the printer. avgP is shown as the average error
// level of the run.
void listChartData(const ChartData& chart);

// The first line of a printed listing of the first `days` records: the
// ticker, the time of the listing and the records and dates listed, for
// example "FMC GRAPH DATA, LISTED 1994-09-16 17:05:12, RECORDS 1 TO 434, DATES
// 930114 TO 940916".
std::string printedHeading(const ChartData& chart, int days, std::string_view listedAt);

}  // namespace predictor
