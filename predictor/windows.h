#pragma once

#include <array>

namespace predictor {

inline constexpr int kWindowLength = 10;
inline constexpr int kHistoryLength = 15;

// Entry 0 is the latest day, entry k the day k trading days earlier.
using Window = std::array<double, kWindowLength>;    // priceWin, lagPriceWin, indexBWin, indexAWin,
                                                     // closeWin, timeWin, H
using History = std::array<double, kHistoryLength>;  // E

// Moves the five regression windows one day into the past; entry 0 keeps its value until the
// caller stores the new day there, and the oldest entry is dropped.
void shiftWindows(Window& priceWin, Window& lagPriceWin, Window& indexBWin, Window& indexAWin,
                  Window& closeWin);
void shiftE(History& e);
void shiftH(Window& h);

// timeWin(k) = 1.05f to the power 9 - k, the double nearest to the exact power; the same every day.
const Window& timeFactors();

}  // namespace predictor
