#include "model/reliability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace model {
namespace {

const float kTFloor = std::sqrt(0.002f);
constexpr float kTCap = 5.405f;
constexpr float kPseeFallback = 0.000001f;
// The single constants of a line meet its knot only to within single precision: x * a + b cancels,
// and the result is rounded to a single.
constexpr float kKnotTolerance = 5e-8f;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// E(0..8) and H(1..9) of a set; the entries outside the set must not matter.
struct Pairs {
  double actual[9];
  double predicted[9];
};

SetRating rate(const Pairs& pairs) {
  History e;
  e.fill(1000);
  Window h;
  h.fill(-1000);
  for (int k = 0; k < 9; ++k) {
    e[k] = pairs.actual[k];
    h[k + 1] = pairs.predicted[k];
  }
  return rateSet(e, h);
}

const Pairs kWorkedSet = {{50, 51, 49, 52, 50, 48, 51, 50, 49},
                          {49.5, 50.5, 50, 51, 49, 49.5, 50.5, 50, 50}};

TEST(Reliability, WorkedSet) {
  const SetRating rating = rate(kWorkedSet);
  EXPECT_EQ(std::sqrt(5.6f), rating.tStat);
  EXPECT_NEAR(2.36643, rating.tStat, 5e-6);
  EXPECT_EQ(static_cast<float>(static_cast<double>(std::sqrt(20.0f / 21)) * 100 * 9 / 450),
            rating.psee);
  EXPECT_NEAR(1.95180, rating.psee, 5e-6);
  EXPECT_NEAR(0.049925, tToP(rating.tStat), 1e-6);
}

// A set whose predictions follow the swings of the actual prices by the share `follow`, on top of
// swings of their own that are uncorrelated with the prices.
Pairs followingBy(double follow) {
  constexpr double kSwing[9] = {0, 1, -1, 2, 0, -2, 1, 0, -1};
  constexpr double kOwn[9] = {1, 0, 0, 0, -1, 0, 0, 0, 0};
  Pairs pairs{};
  for (int k = 0; k < 9; ++k) {
    pairs.actual[k] = 50 + kSwing[k];
    pairs.predicted[k] = 50 + kOwn[k] + follow * kSwing[k];
  }
  return pairs;
}

// t squared of a set's correlation with 7 degrees of freedom, from sums about the means in long
// double, so that it does not share the one-pass sums' cancellation.
long double tSquaredOf(const Pairs& pairs) {
  long double meanX = 0;
  long double meanY = 0;
  for (int k = 0; k < 9; ++k) {
    meanX += pairs.actual[k] / 9.0L;
    meanY += pairs.predicted[k] / 9.0L;
  }
  long double sxx = 0;
  long double sxy = 0;
  long double syy = 0;
  for (int k = 0; k < 9; ++k) {
    const long double dx = pairs.actual[k] - meanX;
    const long double dy = pairs.predicted[k] - meanY;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  const long double rSquared = sxy * sxy / (sxx * syy);
  return rSquared / (1 - rSquared) * 7;
}

TEST(Reliability, TSquaredBelowTheFloorIsRaisedToIt) {
  struct Case {
    const char* name;
    double follow;
    bool belowFloor;
  };
  const Case cases[] = {
      {"no correlation at all", 0, true},
      {"a tiny positive correlation", 0.005, true},
      {"a tiny negative correlation", -0.005, true},
      {"just below the floor", 0.0069, true},
      {"just above the floor", 0.007, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pairs pairs = followingBy(c.follow);
    const long double tSquared = tSquaredOf(pairs);
    ASSERT_EQ(c.belowFloor, tSquared < 0.002L) << "the set lies on the wrong side of the floor";
    const float tStat = rate(pairs).tStat;
    if (c.belowFloor) {
      EXPECT_EQ(kTFloor, tStat);
      EXPECT_NEAR(0.0447214, tStat, 1e-7);
    } else {
      EXPECT_GT(tStat, kTFloor);
      EXPECT_NEAR(static_cast<double>(std::sqrt(tSquared)), tStat, 1e-7);
    }
  }
}

struct RatingCase {
  const char* name;
  Pairs pairs;
  float tStat;
  float psee;  // 0 where only the range is checked
};

const RatingCase kRatingCases[] = {
    {"no correlation",
     {{50, 51, 49, 52, 50, 48, 51, 50, 49}, {51, 50, 50, 50, 49, 50, 50, 50, 50}},
     kTFloor,
     0},
    {"perfect correlation",
     {{50, 51, 49, 52, 50, 48, 51, 50, 49}, {50, 51, 49, 52, 50, 48, 51, 50, 49}},
     kTCap,
     kPseeFallback},
    {"strong correlation",
     {{50, 51, 49, 52, 50, 48, 51, 50, 49},
      {50.01, 50.99, 49.01, 51.99, 50.01, 47.99, 51.01, 49.99, 49.01}},
     kTCap,
     0},
    {"constant actual prices",
     {{50, 50, 50, 50, 50, 50, 50, 50, 50}, {49.5, 50.5, 50, 51, 49, 49.5, 50.5, 50, 50}},
     kTFloor,
     kPseeFallback},
    {"constant predictions",
     {{50, 51, 49, 52, 50, 48, 51, 50, 49}, {50, 50, 50, 50, 50, 50, 50, 50, 50}},
     kTFloor,
     static_cast<float>(static_cast<double>(static_cast<float>(std::sqrt(12.0 / 7))) * 100 * 9 /
                        450)},
    {"all equal",
     {{7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
     kTFloor,
     kPseeFallback},
    {"zeros", {}, kTFloor, kPseeFallback},
    {"negative prices",
     {{-50, -51, -49, -52, -50, -48, -51, -50, -49}, {49.5, 50.5, 50, 51, 49, 49.5, 50.5, 50, 50}},
     std::sqrt(5.6f),
     kPseeFallback},
    {"not a number",
     {{50, 51, kNan, 52, 50, 48, 51, 50, 49}, {49.5, 50.5, 50, 51, 49, 49.5, 50.5, 50, 50}},
     kTFloor,
     kPseeFallback},
};

TEST(Reliability, EdgeSetsStayWithinTheRangeTheRunNeeds) {
  for (const RatingCase& c : kRatingCases) {
    const SetRating rating = rate(c.pairs);
    EXPECT_EQ(c.tStat, rating.tStat) << c.name;
    if (c.psee != 0) {
      EXPECT_EQ(c.psee, rating.psee) << c.name;
    }
    EXPECT_TRUE(rating.psee > 0 && std::isfinite(rating.psee)) << c.name;
  }
}

TEST(Reliability, RoundingAboveAPerfectCorrelationTakesTheFloor) {
  // Predictions equal to the prices, whose sums round so that r squared comes out above 1.
  const Pairs pairs = {{21.375, 28.5, 27.625, 22.5, 25.0, 24.5, 26.5, 27.875, 21.0},
                       {21.375, 28.5, 27.625, 22.5, 25.0, 24.5, 26.5, 27.875, 21.0}};
  double sum = 0;
  double sumSq = 0;
  for (double x : pairs.actual) {
    sum += x;
    sumSq += x * x;
  }
  const double corrected = sumSq - sum * sum / 9;
  ASSERT_GT(corrected / (corrected * corrected) * corrected, 1.0)
      << "the set was meant to round up";
  const SetRating rating = rate(pairs);
  EXPECT_EQ(kTFloor, rating.tStat);
  EXPECT_EQ(kPseeFallback, rating.psee);
  EXPECT_EQ(0.9f, tToP(rating.tStat));
}

// Four days in a row rated side by side give, day by day, the bits of rateSet: over random prices
// and over every edge set above, each day's set a rotation of it, so that all four are of its kind.
TEST(Reliability, FourSetsAtOnceAreRatedAsEachAlone) {
  struct Series {
    std::string what;
    double actual[12];     // the last day's E, latest first
    double predicted[13];  // H of the last day and the three it dropped, latest first
  };
  std::vector<Series> series;
  const auto rotated = [&](const std::string& what, const Pairs& pairs) {
    Series s{what, {}, {}};
    for (int m = 0; m < 12; ++m) s.actual[m] = pairs.actual[m % 9];
    for (int m = 0; m < 13; ++m) s.predicted[m] = pairs.predicted[(m + 8) % 9];
    series.push_back(s);
  };
  for (const RatingCase& c : kRatingCases) rotated(c.name, c.pairs);
  rotated("worked set", kWorkedSet);
  rotated("rounding above a perfect correlation",
          {{21.375, 28.5, 27.625, 22.5, 25.0, 24.5, 26.5, 27.875, 21.0},
           {21.375, 28.5, 27.625, 22.5, 25.0, 24.5, 26.5, 27.875, 21.0}});
  const double infinity = std::numeric_limits<double>::infinity();
  rotated("infinity", {{50, 51, infinity, 52, 50, 48, 51, 50, 49}, {49, 50, 51, 50, 49, 50, 51, 50, 49}});
  rotated("huge", {{1e300, 51, 49, 52, 50, 48, 51, 50, 49}, {49, 50, 51, 50, 49, 50, 51, 50, 49}});
  // A mean so near 0 that psee overflows a single.
  rotated("a mean near 0", {{50, -50, 50, -50, 50, -50, 50, -50, 1e-35},
                            {49, 50, 51, 50, 49, 50, 51, 50, 49}});
  // Spreads so small that their product is 0 and r squared infinite.
  rotated("tiny spreads", {{0, 1e-160, 0, 1e-160, 0, 1e-160, 0, 1e-160, 0},
                           {0, 1e-160, 0, 1e-160, 0, 1e-160, 0, 1e-160, 0}});
  std::mt19937 random(20270102);
  std::uniform_real_distribution<double> price(20, 30);
  for (int trial = 0; trial < 200; ++trial) {
    Series s{"random " + std::to_string(trial), {}, {}};
    for (double& value : s.actual) value = price(random);
    // Predictions near the prices, some of them, or none.
    for (int m = 0; m < 13; ++m) {
      s.predicted[m] = trial % 3 == 0 || m == 0 ? price(random) : s.actual[std::min(m - 1, 11)] + 0.1 * m;
    }
    series.push_back(s);
  }
  for (const Series& s : series) {
    SetRating together[4];
    rateFourSets(s.actual, s.predicted, together);
    for (int day = 0; day < 4; ++day) {
      History e;
      e.fill(1000);
      Window h;
      h.fill(-1000);
      for (int k = 0; k < 9; ++k) {
        e[k] = s.actual[3 - day + k];
        h[k + 1] = s.predicted[4 - day + k];
      }
      const SetRating alone = rateSet(e, h);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(alone.tStat),
                std::bit_cast<std::uint32_t>(together[day].tStat))
          << s.what << ", day " << day;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(alone.psee),
                std::bit_cast<std::uint32_t>(together[day].psee))
          << s.what << ", day " << day;
    }
  }
}

TEST(Reliability, StrongCorrelationHasTheLowestP) {
  EXPECT_NEAR(0.001f, tToP(rate(kRatingCases[2].pairs).tStat), kKnotTolerance);
  EXPECT_EQ(0.9f, tToP(rate(kRatingCases[0].pairs).tStat));
}

// The t table in thousandths: t_i and p_i for i = 1..16.
constexpr int kKnotT[16] = {130,  263,  402,  549,  711,  896,  1119, 1254,
                            1415, 1895, 2365, 2841, 2998, 3499, 4029, 5405};
constexpr int kKnotP[16] = {900, 800, 700, 600, 500, 400, 300, 250, 200, 100, 50, 25, 20, 10, 5, 1};

float decimal(long long units, int exponent) {
  return std::strtof((std::to_string(units) + "e" + std::to_string(exponent)).c_str(), nullptr);
}

TEST(Reliability, TableHoldsTheExactDecimalLinesAsSingles) {
  ASSERT_EQ(15u, tIntervals().size());
  for (int i = 1; i < 16; ++i) {
    const TInterval& row = tIntervals()[i - 1];
    const long long a = kKnotP[i - 1] - kKnotP[i];
    EXPECT_EQ(decimal(kKnotT[i], -3), row.tHigh) << i;
    EXPECT_EQ(decimal(a, -3), row.a) << i;
    EXPECT_EQ(decimal(-kKnotT[i] * a, -6), row.b) << i;
    EXPECT_EQ(decimal(kKnotT[i - 1] - kKnotT[i], -3), row.c) << i;
    EXPECT_EQ(decimal(kKnotP[i], -3), row.d) << i;
  }
}

TEST(Reliability, TToPGivesTheTabledPAtEveryKnot) {
  for (int i = 0; i < 16; ++i) {
    const float t = decimal(kKnotT[i], -3);
    const float p = decimal(kKnotP[i], -3);
    EXPECT_NEAR(p, tToP(t), kKnotTolerance) << t;
    EXPECT_NEAR(p, tToP(std::nextafter(t, 10.0f)), 1e-6) << t;
  }
}

TEST(Reliability, TToPInterpolatesBetweenKnots) {
  EXPECT_EQ(0.9f, tToP(0.13f));
  const float justAbove = tToP(0.1301f);
  EXPECT_LT(justAbove, 0.9f);
  EXPECT_GT(justAbove, 0.8999f);
  EXPECT_FLOAT_EQ(0.15f, tToP(1.655f));
  EXPECT_FLOAT_EQ(0.05f, tToP(2.365f));
  EXPECT_FLOAT_EQ(0.0375f, tToP(2.603f));
  EXPECT_EQ(static_cast<float>((1.5 * 0.1f + -0.1895f) / -0.48f + 0.1f), tToP(1.5f));
}

TEST(Reliability, TToPIsFlatOutsideTheTable) {
  const float outside[] = {0.0f,
                           -3.0f,
                           0.1f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::nextafter(5.405f, 6.0f),
                           6.0f,
                           1e30f,
                           std::numeric_limits<float>::infinity()};
  const float expected[] = {0.9f, 0.9f, 0.9f, 0.9f, 0.001f, 0.001f, 0.001f, 0.001f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], tToP(outside[i])) << outside[i];
}

TEST(Reliability, TToPFallsMonotonically) {
  float previous = tToP(0);
  for (int step = 1; step <= 6000; ++step) {
    const float p = tToP(static_cast<float>(step) / 1000);
    EXPECT_LE(p, previous + kKnotTolerance) << step;
    EXPECT_GE(p, 0.001f - kKnotTolerance) << step;
    previous = p;
  }
}

}  // namespace
}  // namespace model
