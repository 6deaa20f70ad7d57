/*
 * Checks oscillator() against a table of price windows, each paired with the screen row it must
 * give. One test walks the whole table, so a new case needs only a new entry. The entries cover
 * both ends of the scale, rounding of halves, extremes at different places in the window, and
 * input without a usable range.
 */
#include "model/oscillator.h"

#include <gtest/gtest.h>

#include <limits>

namespace model {
namespace {

struct OscillatorCase {
  const char* name;
  // Entry 0 is the latest price; where SSE2 is used, the place of the others decides which vector
  // lane reads them.
  History e;
  std::int16_t expected;
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// As the high it makes the quotient infinity over infinity, which fails the range check and gives
// 150.
constexpr double kInf = std::numeric_limits<double>::infinity();

// With low 40 and high 48, a latest of 45 gives 3 / 8 * 300 = 112.5, so 112, and 47 gives 37.5, so
// 38.
const OscillatorCase kCases[] = {
    {"latest is the high", {48, 40, 41, 42, 43, 44, 45, 46, 47, 44, 43, 42, 41, 40, 45}, 0},
    {"latest is the low", {40, 48, 41, 42, 43, 44, 45, 46, 47, 44, 43, 42, 41, 48, 45}, 300},
    {"latest halfway", {44, 48, 41, 42, 43, 40, 45, 46, 47, 44, 43, 42, 41, 48, 45}, 150},
    {"half goes down to even 112",
     {45, 40, 48, 41, 42, 43, 44, 46, 47, 44, 43, 42, 41, 46, 45},
     112},
    {"half goes up to even 38", {47, 48, 41, 42, 43, 40, 45, 46, 44, 44, 43, 42, 41, 46, 45}, 38},
    {"high and low only at the ends",
     {46, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 40},
     43},
    {"repeated low and high", {42, 40, 40, 48, 48, 40, 48, 40, 48, 40, 48, 40, 48, 40, 48}, 225},
    {"descending input", {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}, 300},
    {"all prices equal",
     {25.375, 25.375, 25.375, 25.375, 25.375, 25.375, 25.375, 25.375, 25.375, 25.375, 25.375,
      25.375, 25.375, 25.375, 25.375},
     150},
    {"all zero", {}, 150},
    {"not a number", {kNan, 40, 41, 42, 43, 44, 45, 46, 47, 44, 43, 42, 41, 48, 45}, 150},
    {"not a number inside the window",
     {44, 40, 41, 42, 43, kNan, 45, 46, 47, 44, 43, 42, 41, 48, 45},
     150},
    {"infinite high", {44, kInf, 41, 42, 43, 40, 45, 46, 47, 44, 43, 42, 41, 48, 45}, 150},
    {"not a number last", {44, 40, 41, 42, 43, 45, 45, 46, 47, 44, 43, 42, 41, 48, kNan}, 150},
    {"not a number beside the latest", {44, 40, kNan, 42, 43, 45, 45, 46, 47, 44, 43, 42, 41, 48, 45},
     150},
    {"low and high last", {44, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 40, 48}, 150},
    {"low and high in the other places", {44, 45, 48, 45, 45, 45, 40, 45, 45, 45, 45, 45, 45, 45, 45},
     150},
    {"latest the low, high beside it", {40, 48, 41, 42, 43, 44, 45, 46, 47, 44, 43, 42, 41, 44, 45},
     300},
    {"zeros of both signs", {0, -0.0, 10, 0, -0.0, 5, 5, 5, 5, 5, 5, 5, 5, 5, -0.0}, 300},
};

TEST(Oscillator, PlacesTheLatestPriceInTheFifteenDayRange) {
  // EXPECT_EQ carries on after a mismatch, so one run names every failing case.
  for (const OscillatorCase& c : kCases) EXPECT_EQ(c.expected, oscillator(c.e)) << c.name;
}

}  // namespace
}  // namespace model
