#pragma once

#include <cstdint>
#include <optional>

#include "predictor/chart_scales.h"

namespace predictor {

// Asks how many records, up to which record and whether with the oscillator;
// nothing when the user quits. An empty answer asks for all the records that
// can be plotted, and for the run's last record; a last record outside 1 to
// recordCount is asked again.
std::optional<ChartRequest> askForChart(std::int16_t recordCount);
// The footer's prompt on the drawn chart: any line ends it, and the chart
// stays where it is.
void waitForContinue();

}  // namespace predictor
