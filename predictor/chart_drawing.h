#pragma once

#include "predictor/chart_data.h"
#include "predictor/chart_scales.h"

namespace predictor {

// Draws one request on the cleared graphics screen: the frame, the captions,
// the scale and day labels, the series and the footer.
void drawChart(const ChartData& chart, const ChartRequest& request, const PriceScale& scale);

}  // namespace predictor
