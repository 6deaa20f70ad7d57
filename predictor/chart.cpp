#include "predictor/chart.h"

namespace predictor {

void showChart(const ChartSeries&, const ChartSeries&, const ChartSeries&, const std::string&,
               std::int16_t, float, const ChartOscSeries&) {}

}  // namespace predictor
