#include "predictor/listing.h"

namespace predictor {

void listChartData(const ChartSeries&, const ChartSeries&, const ChartSeries&, const std::string&,
                   std::int16_t, float) {}

}  // namespace predictor
