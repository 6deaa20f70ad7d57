#include "model/regression.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace model {
namespace {

// The regression windows with the fixed time factors, as every day of a run has them.
struct RegressionSet : RegressionWindows {
  RegressionSet() { timeWin = timeFactors(); }
  double estimate() { return estimateNextDay(*this); }
  bool operator==(const RegressionSet&) const = default;
};

RegressionSet workedSet() {
  RegressionSet set;
  set.priceWin = {24.5, 24.25, 23.875, 24.125, 23.5, 23.625, 23.25, 23.375, 22.75, 22.875};
  set.lagPriceWin = set.priceWin;
  set.armsIndexWin = {0.85, 1.1, 0.95, 1.25, 0.9, 1.05, 1.3, 0.8, 1.0, 1.15};
  set.indexCloseWin = {5.21, 5.18, 5.15, 5.19, 5.12, 5.14, 5.1, 5.11, 5.06, 5.08};
  set.closeWin = {24.625, 24.125, 24.0, 24.25, 23.375, 23.75, 23.125, 23.5, 22.625, 23.0};
  return set;
}

// Nine case values in two clusters one standard deviation from their mean, so no trim factor
// reaches them; the patterns differ enough to keep the figures independent.
constexpr double kPatterns[4][kWindowLength] = {
    {0, 1, 1, -1, -1, 0, 1, 1, -1, -1},
    {0, -1, 1, 1, -1, 1, -1, 0, 1, -1},
    {0, 1, -1, -1, 1, -1, 0, 1, 1, -1},
    {0, 1, -1, 1, -1, 1, -1, 1, -1, 0},
};

RegressionSet untrimmedSet() {
  RegressionSet set;
  for (int k = 0; k < kWindowLength; ++k) {
    set.lagPriceWin[k] = 24 + 0.5 * kPatterns[0][k];
    set.armsIndexWin[k] = 1 + 0.1 * kPatterns[1][k];
    set.indexCloseWin[k] = 5.1 + 0.03 * kPatterns[2][k];
    set.closeWin[k] = 24.125 + 0.25 * kPatterns[3][k];
    set.priceWin[k] = 24 + 0.25 * kPatterns[3][k] + 0.01 * k;
  }
  set.lagPriceWin[0] = 24.3;
  set.armsIndexWin[0] = 1.2;
  set.indexCloseWin[0] = 5.17;
  set.closeWin[0] = 24.5;
  return set;
}

void expectSignificant12(double expected, double actual, const char* what) {
  EXPECT_NEAR(expected, actual, 5e-11 * std::fabs(expected)) << what;
}

TEST(Regression, WorkedSetClampsThreeEntriesAndEstimates) {
  RegressionSet set = workedSet();
  RegressionSet expected = workedSet();
  const double estimate = set.estimate();
  expectSignificant12(24.3936549460, set.priceWin[0], "priceWin(0)");
  expectSignificant12(22.9952339429, set.priceWin[8], "priceWin(8)");
  expectSignificant12(22.7285403763, set.closeWin[8], "closeWin(8)");
  expectSignificant12(24.5939519642, estimate, "nextDayEstimate");
  expected.priceWin[0] = set.priceWin[0];
  expected.priceWin[8] = set.priceWin[8];
  expected.closeWin[8] = set.closeWin[8];
  EXPECT_EQ(expected, set);
}

struct ClampCase {
  const char* window;
  Window RegressionSet::*member;
  int first;  // the first of the nine case entries
  float factor;
};

const ClampCase kClampCases[] = {
    {"priceWin", &RegressionSet::priceWin, 0, 1.274f},
    {"lagPriceWin", &RegressionSet::lagPriceWin, 1, 1.72f},
    {"armsIndexWin", &RegressionSet::armsIndexWin, 1, 2.6f},
    {"indexCloseWin", &RegressionSet::indexCloseWin, 1, 1.71f},
    {"closeWin", &RegressionSet::closeWin, 1, 1.45f},
};

// Eight values of 20 and one of 29 have mean 21 and standard deviation exactly 3.
TEST(Regression, ClampsAnOutlierToMeanPlusItsTrimFactorTimesTheDeviation) {
  for (const ClampCase& c : kClampCases) {
    RegressionSet set = workedSet();
    Window& window = set.*c.member;
    for (int k = c.first; k < c.first + 9; ++k) window[k] = 20;
    window[c.first + 4] = 29;
    set.estimate();
    EXPECT_EQ(21 + 3 * static_cast<double>(c.factor), window[c.first + 4]) << c.window;
    for (int k = c.first; k < c.first + 9; ++k) {
      if (k != c.first + 4) {
        EXPECT_EQ(20, window[k]) << c.window << " " << k;
      }
    }
  }
}

TEST(Regression, ClampsAnOutlierBelowToTheLowerLimit) {
  for (const ClampCase& c : kClampCases) {
    RegressionSet set = workedSet();
    Window& window = set.*c.member;
    for (int k = c.first; k < c.first + 9; ++k) window[k] = 20;
    window[c.first + 8] = 11;
    set.estimate();
    EXPECT_EQ(19 - 3 * static_cast<double>(c.factor), window[c.first + 8]) << c.window;
  }
}

TEST(Regression, PriceLimitsUseTheSingleTrimFactor) {
  RegressionSet set = workedSet();
  for (int k = 0; k < 9; ++k) set.priceWin[k] = 20;
  set.priceWin[3] = 29;
  set.estimate();
  EXPECT_EQ(24.82200014591217, set.priceWin[3]);
  EXPECT_EQ(20, set.priceWin[0]);
}

TEST(Regression, AllLimitsAreFixedBeforeAnyValueIsClamped) {
  // Clamping the first outlier must not narrow the band for the second.
  RegressionSet set = workedSet();
  for (int k = 0; k < 9; ++k) set.priceWin[k] = 20;
  set.priceWin[0] = 30;
  set.priceWin[1] = 30;
  RegressionSet twin = set;
  std::swap(twin.priceWin[0], twin.priceWin[7]);
  std::swap(twin.priceWin[1], twin.priceWin[8]);
  set.estimate();
  twin.estimate();
  EXPECT_EQ(set.priceWin[0], set.priceWin[1]);
  EXPECT_EQ(set.priceWin[0], twin.priceWin[7]);
  EXPECT_EQ(set.priceWin[1], twin.priceWin[8]);
}

TEST(Regression, ConstantCaseValuesStayAsTheyAre) {
  RegressionSet set = workedSet();
  for (int k = 1; k < kWindowLength; ++k) set.indexCloseWin[k] = 25.375;
  set.indexCloseWin[0] = 26;
  set.estimate();
  for (int k = 1; k < kWindowLength; ++k) EXPECT_EQ(25.375, set.indexCloseWin[k]) << k;
}

TEST(Regression, NeverChangesTimePriceEntry9OrTheLatestIndependentValues) {
  RegressionSet set = workedSet();
  set.priceWin[9] = 90;
  set.lagPriceWin[0] = 1000;
  set.armsIndexWin[0] = -50;
  set.indexCloseWin[0] = 77;
  set.closeWin[0] = 0.5;
  const Window timeBefore = timeFactors();
  set.estimate();
  EXPECT_EQ(timeBefore, timeFactors());
  EXPECT_EQ(90, set.priceWin[9]);
  EXPECT_EQ(1000, set.lagPriceWin[0]);
  EXPECT_EQ(-50, set.armsIndexWin[0]);
  EXPECT_EQ(77, set.indexCloseWin[0]);
  EXPECT_EQ(0.5, set.closeWin[0]);
}

TEST(Regression, AClampedCloseStaysClampedAsItMovesThroughTheWindow) {
  const RegressionSet days = workedSet();
  RegressionSet set = workedSet();
  set.closeWin[0] = 40;
  set.estimate();
  EXPECT_EQ(40, set.closeWin[0]) << "the latest day is never clamped";
  int clampedDays = 0;
  for (int entry = 1; entry < kWindowLength; ++entry) {
    shiftWindows(set);
    const int day = kWindowLength - entry;
    set.priceWin[0] = days.priceWin[day];
    set.lagPriceWin[0] = days.priceWin[day];
    set.armsIndexWin[0] = days.armsIndexWin[day];
    set.indexCloseWin[0] = days.indexCloseWin[day];
    set.closeWin[0] = days.closeWin[day];
    double sum = 0;
    double sumSq = 0;
    for (int k = 1; k < kWindowLength; ++k) {
      sum += set.closeWin[k];
      sumSq += set.closeWin[k] * set.closeWin[k];
    }
    const double upper =
        sum / 9 + std::sqrt((sumSq - sum * sum / 9) / 8) * static_cast<double>(1.45f);
    const double before = set.closeWin[entry];
    set.estimate();
    EXPECT_EQ(std::fmin(before, upper), set.closeWin[entry]) << "entry " << entry;
    if (before > upper) ++clampedDays;
  }
  EXPECT_GE(clampedDays, 2) << "the outlier was meant to be clamped on more than its first day";
  shiftWindows(set);
  for (double close : set.closeWin) EXPECT_LT(close, 30);
}

TEST(Regression, RecoversAnExactLinearFunction) {
  const double c[6] = {2.5, 0.1, 0.05, -0.3, 0.2, 2};
  auto f = [&](const RegressionSet& s, int k) {
    return c[0] + c[1] * timeFactors()[k] + c[2] * s.lagPriceWin[k] + c[3] * s.armsIndexWin[k] +
           c[4] * s.indexCloseWin[k] + c[5] * s.closeWin[k];
  };
  RegressionSet set = untrimmedSet();
  for (int k = 0; k < 9; ++k) set.priceWin[k] = f(set, k + 1);
  const RegressionSet before = set;
  const double estimate = set.estimate();
  ASSERT_EQ(before, set) << "the set was meant to need no trimming";
  EXPECT_NEAR(f(set, 0), estimate, 1e-9 * f(set, 0));
}

// Solves the five equations a * b = a[.][5] by Gaussian elimination with partial pivoting.
void solveByElimination(long double (&a)[5][6], long double (&b)[5]) {
  for (int col = 0; col < 5; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 5; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    for (int j = 0; j < 6; ++j) std::swap(a[col][j], a[pivot][j]);
    for (int r = col + 1; r < 5; ++r) {
      const long double factor = a[r][col] / a[col][col];
      for (int j = col; j < 6; ++j) a[r][j] -= factor * a[col][j];
    }
  }
  for (int i = 4; i >= 0; --i) {
    long double rest = a[i][5];
    for (int j = i + 1; j < 5; ++j) rest -= a[i][j] * b[j];
    b[i] = rest / a[i][i];
  }
}

// The trimmed normal equations solved another way: centred sums in long double and Gaussian
// elimination with partial pivoting.
long double referenceEstimate(const RegressionSet& s) {
  const Window* x[5] = {&timeFactors(), &s.lagPriceWin, &s.armsIndexWin, &s.indexCloseWin,
                        &s.closeWin};
  long double meanY = 0;
  long double meanX[5] = {};
  for (int k = 0; k < 9; ++k) {
    meanY += s.priceWin[k];
    for (int i = 0; i < 5; ++i) meanX[i] += (*x[i])[k + 1];
  }
  meanY /= 9;
  for (long double& m : meanX) m /= 9;
  long double a[5][6] = {};
  for (int k = 0; k < 9; ++k) {
    const long double dy = s.priceWin[k] - meanY;
    for (int i = 0; i < 5; ++i) {
      const long double di = (*x[i])[k + 1] - meanX[i];
      for (int j = 0; j < 5; ++j) a[i][j] += di * ((*x[j])[k + 1] - meanX[j]);
      a[i][5] += di * dy;
    }
  }
  long double b[5];
  solveByElimination(a, b);
  long double estimate = meanY;
  for (int i = 0; i < 5; ++i) estimate += b[i] * ((*x[i])[0] - meanX[i]);
  return estimate;
}

// A set of random figures in the ranges of a stock near 25 and of the two indexes.
RegressionSet randomSet(std::mt19937& random) {
  std::uniform_real_distribution<double> price(20, 30);
  std::uniform_real_distribution<double> indexB(0.5, 1.5);
  std::uniform_real_distribution<double> indexA(4, 6);
  RegressionSet set;
  for (int k = 0; k < kWindowLength; ++k) {
    set.priceWin[k] = price(random);
    set.lagPriceWin[k] = price(random);
    set.armsIndexWin[k] = indexB(random);
    set.indexCloseWin[k] = indexA(random);
    set.closeWin[k] = price(random);
  }
  return set;
}

TEST(Regression, AgreesWithGaussianEliminationOnRandomSets) {
  std::mt19937 random(19930319);
  for (int trial = 0; trial < 300; ++trial) {
    RegressionSet set = randomSet(random);
    const double estimate = set.estimate();
    const double reference = static_cast<double>(referenceEstimate(set));
    EXPECT_NEAR(reference, estimate, 1e-9 * std::fabs(reference)) << "trial " << trial;
  }
}

struct DegenerateCase {
  const char* name;
  RegressionSet set;
  bool predictsNoChange;
};

std::vector<DegenerateCase> degenerateCases() {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  std::vector<DegenerateCase> cases;
  RegressionSet constantIndex = workedSet();
  constantIndex.armsIndexWin.fill(0.1);
  constantIndex.armsIndexWin[0] = 1.3;
  cases.push_back({"constant independent variable", constantIndex, true});
  RegressionSet identicalColumns = untrimmedSet();
  identicalColumns.closeWin = identicalColumns.lagPriceWin;
  cases.push_back({"two identical independent columns", identicalColumns, true});
  RegressionSet dependentColumns = untrimmedSet();
  for (int k = 0; k < kWindowLength; ++k) {
    dependentColumns.closeWin[k] = 3 * dependentColumns.lagPriceWin[k] - 0.5;
  }
  cases.push_back({"one column a multiple of another", dependentColumns, true});
  RegressionSet equalPrices = workedSet();
  equalPrices.priceWin.fill(25.375);
  equalPrices.lagPriceWin.fill(25.375);
  equalPrices.closeWin.fill(25.375);
  cases.push_back({"all prices equal", equalPrices, true});
  cases.push_back({"zeros everywhere", RegressionSet{}, true});
  RegressionSet notANumber = workedSet();
  notANumber.indexCloseWin[4] = kNan;
  cases.push_back({"a value that is not a number", notANumber, false});
  RegressionSet huge = workedSet();
  huge.lagPriceWin[2] = 1e300;
  huge.closeWin[0] = -1e308;
  cases.push_back({"values near overflow", huge, false});
  RegressionSet nanPrice = workedSet();
  nanPrice.priceWin[0] = kNan;
  cases.push_back({"latest price not a number", nanPrice, false});
  return cases;
}

TEST(Regression, DegenerateSetsGiveFiniteEstimates) {
  for (DegenerateCase& c : degenerateCases()) {
    const double estimate = c.set.estimate();
    EXPECT_TRUE(std::isfinite(estimate)) << c.name;
    if (c.predictsNoChange) {
      EXPECT_EQ(c.set.priceWin[0], estimate) << c.name;
    }
    for (const Window* w : {&c.set.priceWin, &c.set.lagPriceWin, &c.set.armsIndexWin,
                            &c.set.indexCloseWin, &c.set.closeWin}) {
      for (double v : *w) EXPECT_FALSE(std::isinf(v)) << c.name;
    }
  }
}

// The normal equations as they are formed, the corrected sums of the trimmed cases in double,
// solved another way: Gaussian elimination with partial pivoting in long double, where the
// cofactor solution has only its own rounding to differ by.
long double normalEquationsEstimate(const RegressionSet& s) {
  const Window* x[5] = {&s.timeWin, &s.lagPriceWin, &s.armsIndexWin, &s.indexCloseWin, &s.closeWin};
  double sumY = 0;
  double sumX[5] = {};
  double sumXY[5] = {};
  double sumXX[5][5] = {};
  for (int k = 0; k < 9; ++k) {
    sumY += s.priceWin[k];
    for (int i = 0; i < 5; ++i) {
      sumX[i] += (*x[i])[k + 1];
      sumXY[i] += s.priceWin[k] * (*x[i])[k + 1];
      for (int j = 0; j < 5; ++j) sumXX[i][j] += (*x[i])[k + 1] * (*x[j])[k + 1];
    }
  }
  long double a[5][6];
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) a[i][j] = sumXX[i][j] - sumX[i] * sumX[j] / 9;
    a[i][5] = sumXY[i] - sumY * sumX[i] / 9;
  }
  long double b[5];
  solveByElimination(a, b);
  long double estimate = sumY;
  for (int i = 0; i < 5; ++i) estimate -= b[i] * sumX[i];
  estimate /= 9;
  for (int i = 0; i < 5; ++i) estimate += b[i] * (*x[i])[0];
  return estimate;
}

// A quiet stock: the average price and the close of each day from a rule, the market figures
// from the fixed patterns, so that only the stock's own figures make the set nearly singular.
template <typename Rule>
RegressionSet quietSet(Rule rule) {
  RegressionSet set;
  for (int k = 0; k < kWindowLength; ++k) {
    const auto [average, close] = rule(k);
    set.priceWin[k] = average;
    set.lagPriceWin[k] = average;
    set.closeWin[k] = close;
    set.armsIndexWin[k] = 1 + 0.1 * kPatterns[1][k];
    set.indexCloseWin[k] = 4.1 + 0.03 * kPatterns[2][k];
  }
  return set;
}

struct DeterminantCase {
  const char* name;
  RegressionSet set;
  bool singular;
};

std::vector<DeterminantCase> determinantCases() {
  // Stands still five days at a time and moves by a cent in between; on the first day of each
  // stretch the average lies a quarter cent from the close.
  auto stillFiveDays = [](double base) {
    return quietSet([base](int k) {
      const double close = base + 0.01 * (k / 5);
      const double average = k % 5 == 0 ? close + 0.0025 * kPatterns[3][k] : close;
      return std::pair{average, close};
    });
  };
  std::vector<DeterminantCase> cases = {
      // The price falls a cent a day, so that it nearly follows the time factor.
      {"near 990, a cent lower every day", quietSet([](int k) {
         const double average = 990 + 0.01 * k;
         return std::pair{average, average + 0.01 * kPatterns[3][k]};
       }),
       false},
      {"near 1000 in cents, still five days at a time", stillFiveDays(999.99), false},
      {"near 500 in cents, still five days at a time", stillFiveDays(500), false},
      // Rounding leaves det(S) of these sets apart from 0 and the cofactor solution finite.
      {"the close equal to the average price every day, in cents", quietSet([](int k) {
         const double average = 990 + 0.01 * kPatterns[0][k] + 0.03 * kPatterns[3][k];
         return std::pair{average, average};
       }),
       true},
      {"the price standing still nine days after a dividend", quietSet([](int k) {
         const double average = k == 0 ? 4.2 : 4.17 + static_cast<double>(0.05f);
         return std::pair{average, average};
       }),
       true},
  };
  // The close is the lagged price plus index B minus index A, exactly in binary fractions: a
  // relation of three figures, which no pair of columns shows.
  RegressionSet threeFigures = untrimmedSet();
  for (int k = 0; k < kWindowLength; ++k) {
    threeFigures.armsIndexWin[k] = 1 + 0.125 * kPatterns[1][k];
    threeFigures.indexCloseWin[k] = 5 + 0.0625 * kPatterns[2][k];
    threeFigures.closeWin[k] =
        threeFigures.lagPriceWin[k] + threeFigures.armsIndexWin[k] - threeFigures.indexCloseWin[k];
  }
  cases.push_back({"the close a sum of three other figures", threeFigures, true});
  return cases;
}

TEST(Regression, ATinyDeterminantGetsTheCofactorSolutionASingularSetNoChange) {
  for (DeterminantCase& c : determinantCases()) {
    const double estimate = c.set.estimate();
    const double latest = c.set.priceWin[0];
    if (c.singular) {
      EXPECT_EQ(latest, estimate) << c.name;
      continue;
    }
    const long double reference = normalEquationsEstimate(c.set);
    const long double change = reference - latest;
    ASSERT_GT(std::fabs(change), 1e-4L) << c.name << ": the set was meant to move";
    EXPECT_NEAR(0.0L, (estimate - reference) / change, 1e-7L) << c.name;
  }
}

// Nine equal values: two whose corrected sum of squares rounding leaves below 0 and whose mean one
// unit in the last place away, as a price in cents and a price after a dividend correction can
// have; one whose corrected sum comes out a little above 0; one that double arithmetic holds.
TEST(Regression, NineEqualCaseValuesComeOutOfTheTrimmingUnchanged) {
  const double kValues[] = {4.17, 3.03 + static_cast<double>(0.05f), 990.07, 25.375};
  for (const ClampCase& c : kClampCases) {
    for (double value : kValues) {
      RegressionSet set = workedSet();
      Window& window = set.*c.member;
      for (int k = c.first; k < c.first + 9; ++k) window[k] = value;
      set.estimate();
      for (int k = c.first; k < c.first + 9; ++k) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(window[k]))
            << c.window << " " << value << " entry " << k;
      }
    }
  }
}

// Every kind of set above, with a few random ones: regular, tiny and exactly singular
// determinants, values that are not numbers and values near overflow.
std::vector<RegressionSet> setsOfEveryKind() {
  std::vector<RegressionSet> sets = {workedSet(), untrimmedSet()};
  for (const DegenerateCase& c : degenerateCases()) sets.push_back(c.set);
  for (const DeterminantCase& c : determinantCases()) sets.push_back(c.set);
  std::mt19937 random(20270102);
  for (int trial = 0; trial < 12; ++trial) sets.push_back(randomSet(random));
  return sets;
}

// A set fitted beside others, in any lane, on either path, gives the bits it gives alone: a lane
// that is singular, not a number or overflows leaves its neighbours as they are.
TEST(TrimmedSets, EachLaneGivesWhatItsSetGivesAloneOnEitherPath) {
  // estimateNextDay trims each set, as a run does before it adds a set to the others.
  std::vector<RegressionSet> sets = setsOfEveryKind();
  std::vector<std::uint64_t> alone;
  for (RegressionSet& set : sets)
    alone.push_back(std::bit_cast<std::uint64_t>(estimateNextDay(set)));
  int avx2Groups = 0;
  for (std::size_t first = 0; first < sets.size(); ++first) {
    for (int size = 1; size <= kSetsAtOnce; ++size) {
      TrimmedSets group;
      for (int lane = 0; lane < size; ++lane) group.add(sets[(first + lane) % sets.size()]);
      TrimmedSets copy = group;
      double portable[kSetsAtOnce];
      double avx2[kSetsAtOnce];
      group.estimatesPortable(portable);
      EXPECT_EQ(0, group.count());
      const bool withAvx2 = copy.estimatesWithAvx2(avx2);
      avx2Groups += withAvx2;
      for (int lane = 0; lane < size; ++lane) {
        const std::uint64_t expected = alone[(first + lane) % sets.size()];
        EXPECT_EQ(expected, std::bit_cast<std::uint64_t>(portable[lane]))
            << "set " << first + lane << " in lane " << lane << " of " << size;
        if (withAvx2) {
          EXPECT_EQ(expected, std::bit_cast<std::uint64_t>(avx2[lane]))
              << "set " << first + lane << " in lane " << lane << " of " << size << ", AVX2";
        }
      }
    }
  }
  // Where the processor has AVX2, that path was the one compared; the portable path's ctest entry
  // hides it.
  EXPECT_EQ(TrimmedSets::avx2Available(), avx2Groups > 0);
  if (std::getenv("TOLLAN_EXPECT_PORTABLE") != nullptr) {
    EXPECT_FALSE(TrimmedSets::avx2Available());
  }
}

// Runs over one market: each day moves the windows on, takes the day's figures and is trimmed,
// by trimCases alone or through MarketTrims, learnt from the first run. A run whose market windows
// differ from the learnt ones on a day (another market, a day it did not trim) is trimmed as
// trimCases trims it; the others take the learnt windows, which are the same bits.
TEST(MarketTrims, ARunTakingTheLearntWindowsIsTrimmedAsTrimCasesTrimsIt) {
  constexpr int kDays = 60;
  std::mt19937 random(20270102);
  std::uniform_real_distribution<double> price(20, 30);
  std::uniform_real_distribution<double> indexB(0.5, 1.5);
  std::uniform_real_distribution<double> indexA(4, 6);
  std::vector<double> marketB(kDays);
  std::vector<double> marketA(kDays);
  for (int day = 0; day < kDays; ++day) {
    // Outliers, so that the trim clamps market values too.
    marketB[day] = day % 7 == 3 ? 9.5 : indexB(random);
    marketA[day] = day % 11 == 5 ? 0.5 : indexA(random);
  }
  struct RunCase {
    const char* what;
    int skippedDay;  // a day the run does not trim, or -1
    int otherB;      // a day from which its index B differs, or -1
    int otherA;      // the same for index A
  };
  const RunCase cases[] = {
      {"the run that learns", -1, -1, -1},
      {"another stock", -1, -1, -1},
      {"a day not trimmed", 20, -1, -1},
      {"another index B from a day on", -1, 30, -1},
      {"another index A from a day on", -1, -1, 40},
  };
  MarketTrims trims;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const bool learning = &c == &cases[0];
    RegressionSet alone;
    RegressionSet shared;
    for (int day = 0; day < kDays; ++day) {
      const double b = c.otherB >= 0 && day >= c.otherB ? marketB[day] + 0.01 : marketB[day];
      const double a = c.otherA >= 0 && day >= c.otherA ? marketA[day] + 0.01 : marketA[day];
      const double stock[3] = {price(random), price(random), price(random)};
      for (RegressionSet* set : {&alone, &shared}) {
        shiftWindows(*set);
        set->priceWin[0] = stock[0];
        set->lagPriceWin[0] = stock[1];
        set->closeWin[0] = stock[2];
        set->armsIndexWin[0] = b;
        set->indexCloseWin[0] = a;
      }
      if (day < kWindowLength || day == c.skippedDay) continue;
      trimCases(alone);
      if (learning) {
        trims.learn(day, shared);
      } else {
        trims.trim(day, shared);
      }
      ASSERT_EQ(0, std::memcmp(&alone, &shared, sizeof alone)) << "day " << day;
    }
  }
  // A day beyond those learnt, or before the first, is trimmed in full.
  for (int day : {kDays + 5, -1}) {
    RegressionSet alone = workedSet();
    RegressionSet shared = alone;
    trimCases(alone);
    trims.trim(day, shared);
    EXPECT_EQ(0, std::memcmp(&alone, &shared, sizeof alone)) << "day " << day;
  }
}

}  // namespace
}  // namespace model
