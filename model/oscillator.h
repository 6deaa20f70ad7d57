#pragma once

#include <cstdint>

#include "model/lag_windows.h"

namespace model {

// Where the latest price E(0) lies in the range of the 15 prices of e, upside down and scaled to
// screen rows: 0 at the 15-day high, 300 at the low. Returns 150 when the range is empty (all
// prices equal) or cannot be formed from the values.
std::int16_t oscillator(const History& e);

}  // namespace model
