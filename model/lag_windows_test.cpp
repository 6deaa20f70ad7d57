#include "model/lag_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace model {
namespace {

template <std::size_t n>
std::array<double, n> countingUp(double start) {
  std::array<double, n> window{};
  for (std::size_t k = 0; k < n; ++k) window[k] = start + static_cast<double>(k);
  return window;
}

TEST(Windows, ShiftWindowsMovesEveryRegressionWindowOneDayBack) {
  RegressionWindows set;
  set.priceWin = countingUp<kWindowLength>(100);
  set.lagPriceWin = countingUp<kWindowLength>(200);
  set.armsIndexWin = countingUp<kWindowLength>(300);
  set.indexCloseWin = countingUp<kWindowLength>(400);
  set.closeWin = countingUp<kWindowLength>(500);
  set.timeWin = timeFactors();
  shiftWindows(set);
  const Window* windows[] = {&set.priceWin, &set.lagPriceWin, &set.armsIndexWin, &set.indexCloseWin,
                             &set.closeWin};
  for (int w = 0; w < 5; ++w) {
    const double start = 100.0 * (w + 1);
    EXPECT_EQ(start, (*windows[w])[0]) << "window " << w;
    for (int k = 1; k < kWindowLength; ++k) EXPECT_EQ(start + k - 1, (*windows[w])[k]);
  }
  // The time factors are the same every day and do not move.
  EXPECT_EQ(timeFactors(), set.timeWin);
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
  for (int day = 1; day < kHistoryLength; ++day) {
    shiftE(e);
    e[0] = 0;
  }
  EXPECT_EQ(7, e[14]);
  shiftE(e);
  for (double value : e) EXPECT_EQ(0, value);
}

// The single-precision 1.05 is exactly kMantissa / 2^23.
constexpr std::uint32_t kMantissa = 8808038;
static_assert(static_cast<double>(1.05f) * (1 << 23) == kMantissa);

// kMantissa^power / 2^(23 * power) rounded once to the nearest double, ties to even, from the
// exact power held as a big integer in 32-bit limbs, least significant first.
double exactPowerOf105(int power) {
  std::vector<std::uint32_t> limbs = {1};
  for (int i = 0; i < power; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * kMantissa + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  auto bit = [&](int at) { return (limbs[at / 32] >> (at % 32)) & 1u; };
  int length = static_cast<int>(limbs.size()) * 32;
  while (bit(length - 1) == 0) --length;
  // The top 53 bits, then the first bit below them and whether any lower bit is set.
  const int dropped = std::max(0, length - 53);
  std::uint64_t top = 0;
  for (int at = length - 1; at >= dropped; --at) top = top << 1 | bit(at);
  const bool half = dropped > 0 && bit(dropped - 1) != 0;
  bool sticky = false;
  for (int at = 0; at < dropped - 1; ++at) sticky = sticky || bit(at) != 0;
  if (half && (sticky || (top & 1) != 0)) ++top;
  return std::ldexp(static_cast<double>(top), dropped - 23 * power);
}

TEST(Windows, TimeFactorsAreTheExactPowersOfTheSingle105RoundedOnce) {
  for (int k = 0; k < kWindowLength; ++k) {
    EXPECT_EQ(exactPowerOf105(kWindowLength - 1 - k), timeFactors()[k]) << k;
  }
}

TEST(Windows, TimeFactorsGrowBy105TowardsTheLatestDay) {
  const Window& factors = timeFactors();
  EXPECT_EQ(1.0, factors[9]);
  EXPECT_EQ(static_cast<double>(1.05f), factors[8]);
  const double ratio = static_cast<double>(1.05f);
  for (int k = 0; k + 1 < kWindowLength; ++k) {
    // Each factor is rounded once, so a quotient is off by no more than a couple of ulps.
    EXPECT_NEAR(ratio, factors[k] / factors[k + 1], 2 * std::numeric_limits<double>::epsilon())
        << k;
  }
  EXPECT_EQ(factors.begin(), std::max_element(factors.begin(), factors.end()));
  // 1.05f^9 and 1.05f^2, which the powers of the double 1.05 (1.5513282159785162 and 1.1025)
  // would miss.
  EXPECT_EQ(1.551327581923541, factors[0]);
  EXPECT_EQ(1.102499899864199, factors[7]);
}

}  // namespace
}  // namespace model
