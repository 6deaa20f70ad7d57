/*
 * Fills windows with consecutive numbers, so that after a shift each value tells which entry it
 * came from. The time factors are checked twice, against written values and against powers
 * computed here. All comparisons are exact, without a tolerance.
 */
#include "predictor/windows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace predictor {
namespace {

// The length cannot be deduced from the argument, so callers name it: countingUp<10>(100) gives
// 100 to 109.
template <std::size_t n>
std::array<double, n> countingUp(double start) {
  std::array<double, n> window{};
  for (std::size_t k = 0; k < n; ++k) window[k] = start + static_cast<double>(k);
  return window;
}

TEST(Windows, ShiftWindowsMovesEveryRegressionWindowOneDayBack) {
  Window priceWin = countingUp<kWindowLength>(100);
  Window lagPriceWin = countingUp<kWindowLength>(200);
  Window indexBWin = countingUp<kWindowLength>(300);
  Window indexAWin = countingUp<kWindowLength>(400);
  Window closeWin = countingUp<kWindowLength>(500);
  shiftWindows(priceWin, lagPriceWin, indexBWin, indexAWin, closeWin);
  const Window* windows[] = {&priceWin, &lagPriceWin, &indexBWin, &indexAWin, &closeWin};
  for (int w = 0; w < 5; ++w) {
    // The starts lie 100 apart and a window spans ten values, so a value copied from the wrong
    // window would show. For w = 2 the result is 300, 300, 301 up to 308; 309 is dropped.
    const double start = 100.0 * (w + 1);
    EXPECT_EQ(start, (*windows[w])[0]) << "window " << w;
    for (int k = 1; k < kWindowLength; ++k) EXPECT_EQ(start + k - 1, (*windows[w])[k]);
  }
}

TEST(Windows, ShiftEKeepsEntry0AndDropsEntry14) {
  History e = countingUp<kHistoryLength>(1);
  shiftE(e);
  EXPECT_EQ(1, e[0]);
  for (int k = 1; k < kHistoryLength; ++k) EXPECT_EQ(k, e[k]);
}

TEST(Windows, ShiftHKeepsEntry0AndDropsEntry9) {
  Window h = countingUp<kWindowLength>(1);
  shiftH(h);
  EXPECT_EQ(1, h[0]);
  for (int k = 1; k < kWindowLength; ++k) EXPECT_EQ(k, h[k]);
}

TEST(Windows, RepeatedShiftsCarryAValueOutAfterTheLastEntry) {
  History e{};
  e[0] = 7;
  // Clearing entry 0 plays the new day; otherwise each shift would copy the 7 again. Fourteen
  // shifts bring it to entry 14, and the fifteenth drops it.
  for (int day = 1; day < kHistoryLength; ++day) {
    shiftE(e);
    e[0] = 0;
  }
  EXPECT_EQ(7, e[14]);
  shiftE(e);
  for (double value : e) EXPECT_EQ(0, value);
}

TEST(Windows, TimeFactorsAreTheTabledPowersOfTheSingle105) {
  const double expected[kWindowLength] = {
      1.551327581923541,  1.4774549070229344,
      1.407099975351133,  1.3400952754779574,
      1.2762812727007533, 1.2155060292005688,
      1.157624842286117,  1.102499899864199,
      1.0499999523162842, 1,
  };
  for (int k = 0; k < kWindowLength; ++k) EXPECT_EQ(expected[k], timeFactors()[k]) << k;
}

TEST(Windows, TimeFactorsAreThePowersRoundedOnceToDouble) {
  // The long double product is exact to far below half a double ulp for these few factors.
  long double power = 1;
  // Runs from k = 9, where the power is 1, down to k = 0, where it is the ninth.
  for (int k = kWindowLength - 1; k >= 0; --k) {
    EXPECT_EQ(static_cast<double>(power), timeFactors()[k]) << k;
    power *= static_cast<long double>(1.05f);
  }
}

}  // namespace
}  // namespace predictor
