/*
 * Alternates between a text dialogue and a drawn picture until the dialogue returns no request.
 * Each request gets a price scale of its own, because the scale covers the requested days alone.
 */
#include "predictor/chart.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "predictor/chart_dialogue.h"
#include "predictor/chart_drawing.h"
#include "predictor/chart_scales.h"

namespace predictor {
namespace {

// A window that shows the chart is called after its stock.
constexpr std::string_view kChartTitle = "Tollan chart: ";

}  // namespace

void showChart(const ChartData& chart) {
  common::setGraphicsTitle(std::string(kChartTitle) + chart.ticker);
  common::clearScreen();
  while (std::optional<ChartRequest> request = askForChart(chart.recordCount)) {
    const PriceScale scale = priceScaleOf(chart, *request);
    common::setGraphicsMode(true);
    drawChart(chart, *request, scale);
    waitForContinue();
    common::setGraphicsMode(false);
    // drawChart ends in the frame's colour and the dialogue sets none, so its text colour is
    // chosen here.
    common::setColours(15, 0);
    common::clearScreen();
  }
}

}  // namespace predictor
