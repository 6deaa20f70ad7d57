#include "predictor/chart.h"

#include <optional>

#include "common/console.h"
#include "predictor/chart_dialogue.h"
#include "predictor/chart_drawing.h"
#include "predictor/chart_scales.h"

namespace predictor {

void showChart(const ChartData& chart) {
  common::clearScreen();
  while (std::optional<ChartRequest> request = askForChart(chart.recordCount)) {
    const PriceScale scale = priceScaleOf(chart, *request);
    common::setGraphicsMode(true);
    drawChart(chart, *request, scale);
    waitForContinue();
    common::setGraphicsMode(false);
    common::setColours(15, 0);
    common::clearScreen();
  }
}

}  // namespace predictor
