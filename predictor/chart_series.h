#pragma once

#include <array>
#include <cstdint>

namespace predictor {

inline constexpr int kMaxDays = 560;

// Chart series are indexed by the day number N, 1..kMaxDays; entry 0 stays 0.
using ChartSeries = std::array<float, kMaxDays + 1>;
using ChartOscSeries = std::array<std::int16_t, kMaxDays + 1>;

}  // namespace predictor
