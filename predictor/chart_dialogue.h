#pragma once

#include <cstdint>
#include <optional>

#include "predictor/chart_scales.h"

namespace predictor {

// Asks how many records, up to which record and whether with the oscillator;
// nothing when the user quits.
std::optional<ChartRequest> askForChart(std::int16_t recordCount);
// The footer's prompt on the drawn chart; the chart stays until Enter.
void waitForContinue();

}  // namespace predictor
