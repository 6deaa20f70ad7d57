#pragma once

#include <array>

namespace model {

inline constexpr int kWindowLength = 10;
inline constexpr int kHistoryLength = 15;

// Entry 0 is the latest day, entry k the day k trading days earlier.
using Window = std::array<double, kWindowLength>;
using History = std::array<double, kHistoryLength>;  // the actual prices E

// The six windows of the regression, one entry a day.
struct RegressionWindows {
  Window priceWin{};       // the average price, as corrected: the variable that is predicted
  Window timeWin{};        // the time factor, the same every day
  Window lagPriceWin{};    // the average price again, as a figure of the day before
  Window armsIndexWin{};   // indexBWin: the Arms trading index, as read
  Window indexCloseWin{};  // indexAWin: the index close divided by 100
  Window closeWin{};       // the close, as corrected

  bool operator==(const RegressionWindows&) const = default;
};

// Moves the five regression windows that take a new day one day into the past; entry 0 keeps its
// value until the caller stores the new day there, and the oldest entry is dropped. timeWin does
// not move: it is the same every day.
void shiftWindows(RegressionWindows& windows);
void shiftE(History& actualPrices);
void shiftH(Window& predictions);

// timeWin(k) = 1.05f to the power 9 - k, the double nearest to the exact power; the same every day.
const Window& timeFactors();

}  // namespace model
