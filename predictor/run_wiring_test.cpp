// The wiring of a run checked against a small computation of its own on the
// 25-day fixture: which market field goes where, the sign and base of the
// predicted change, each day's prediction, the ratio, p and the average p.
// Nothing here calls the model; the figures come from the fixture's prices and
// the dumps of runs cut short at each rated day, so a fault names itself
// instead of only changing bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "predictor/tollan_run.h"
#include "tests/support/scratch_dir.h"

namespace predictor {
namespace {

using testing_support::crlfLines;
using testing_support::InProcessRun;
using testing_support::ScratchDir;

const std::filesystem::path kFixture = std::filesystem::path(SOURCE_DIR) / "tests/golden/fixture25";
constexpr int kDays = 25;

struct Day {
  double date, indexClose, arms;           // the market record
  double open, high, low, close, average;  // the stock record and its average price
};

std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return crlfLines(bytes);
}

std::vector<double> numbersOf(std::string line) {
  for (char& c : line) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(line);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

std::vector<Day> fixtureDays() {
  std::vector<std::string> market = fileLines(kFixture / "SPIN.ARM");
  std::vector<std::string> stock = fileLines(kFixture / "T25.ARM");
  std::vector<Day> days;
  for (int i = 0; i < kDays; ++i) {
    std::vector<double> m = numbersOf(market.at(i));
    std::vector<double> s = numbersOf(stock.at(i));
    days.push_back({m.at(0), m.at(1), m.at(2), s.at(1), s.at(2), s.at(3), s.at(4),
                    (s.at(1) + s.at(2) + s.at(3) + s.at(4)) / 4});
  }
  return days;
}

// What a run of the first `days` records of the fixture leaves behind.
struct CutRun {
  std::vector<std::vector<double>> v6, v2;  // nine rows each
  std::vector<std::string> result;          // the result lines as written
  std::string summaryRow3, summaryRow4, summaryRow5;
};

CutRun runFirstDays(int days) {
  std::vector<std::string> market = fileLines(kFixture / "SPIN.ARM");
  std::vector<std::string> stock = fileLines(kFixture / "T25.ARM");
  ScratchDir dir;
  std::string marketBytes, stockBytes;
  for (int i = 0; i < days; ++i) {
    marketBytes += market.at(i) + "\r\n";
    stockBytes += stock.at(i) + "\r\n";
  }
  dir.write("SPIN.ARM", marketBytes);
  dir.write("T25.ARM", stockBytes);
  InProcessRun run("T25");
  CutRun cut;
  for (const std::string& line : crlfLines(dir.read("V6C9.DAT"))) cut.v6.push_back(numbersOf(line));
  for (const std::string& line : crlfLines(dir.read("V2C9.DAT"))) cut.v2.push_back(numbersOf(line));
  cut.result = crlfLines(dir.read("T25.DAT"));
  if (const auto* shot = run.snapshotWith(18, "Stock ticker symbol is ")) {
    cut.summaryRow3 = shot->text.rowText(3);
    cut.summaryRow4 = shot->text.rowText(4);
    cut.summaryRow5 = shot->text.rowText(5);
  }
  return cut;
}

// The t statistic and the percent standard error of one set of nine actual
// prices and the predictions made for them, rounded where the method rounds.
struct Rating {
  float t, psee;
};

Rating rateIndependently(const std::vector<std::vector<double>>& v2) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (const std::vector<double>& pair : v2) {
    double x = pair.at(0), y = pair.at(1);
    sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
  }
  double cxx = sxx - sx * sx / 9, cxy = sxy - sx * sy / 9, cyy = syy - sy * sy / 9;
  double r2 = cxy * cxy / (cxx * cyy);
  float t2 = static_cast<float>(r2 / (1 - r2) * 7);
  float t = std::fmin(std::sqrt(std::fmax(t2, 0.002f)), 5.405f);
  double residual = (cxx - cxy / cyy * cxy) / 7;
  float see = static_cast<float>(std::sqrt(residual));
  return {t, static_cast<float>(static_cast<double>(see) * 100 * 9 / sx)};
}

// p of a t with 7 degrees of freedom, by straight lines between the table's knots.
double pOfT(double t) {
  static const double knots[][2] = {
      {0.13, 0.9},   {0.263, 0.8},  {0.402, 0.7},   {0.549, 0.6},   {0.711, 0.5},  {0.896, 0.4},
      {1.119, 0.3},  {1.254, 0.25}, {1.415, 0.2},   {1.895, 0.1},   {2.365, 0.05}, {2.841, 0.025},
      {2.998, 0.02}, {3.499, 0.01}, {4.029, 0.005}, {5.405, 0.001},
  };
  if (t <= knots[0][0]) return knots[0][1];
  for (int i = 1; i < 16; ++i) {
    if (t <= knots[i][0]) {
      double share = (t - knots[i - 1][0]) / (knots[i][0] - knots[i - 1][0]);
      return knots[i - 1][1] + share * (knots[i][1] - knots[i - 1][1]);
    }
  }
  return 0.001;
}

double numberAfterEquals(const std::string& row) {
  return std::stod(row.substr(row.rfind('=') + 1));
}

// The next-day estimate of every day of the fixture, worked out from its
// prices: the windows of the last ten days, each variable's nine case values
// clamped into mean +- factor * standard deviation and kept so in the windows,
// and the least-squares fit with intercept solved by elimination instead of
// the model's cofactors. Entry i is the estimate made on day i + 1, 0 before
// the tenth day, when no fit is made.
std::vector<double> estimatesIndependently(const std::vector<Day>& days) {
  using Window = std::array<double, 10>;
  Window price{}, lag{}, arms{}, index{}, close{}, time{};
  for (int k = 0; k < 10; ++k) {
    long double power = 1;
    for (int i = 0; i < 9 - k; ++i) power *= static_cast<long double>(1.05f);
    time[k] = static_cast<double>(power);
  }
  const auto clampCases = [](Window& w, int first, float factor) {
    double sum = 0, squares = 0;
    for (int j = first; j < first + 9; ++j) sum += w[j], squares += w[j] * w[j];
    const double mean = sum / 9;
    const double sd = std::sqrt(std::fmax((squares - sum * sum / 9) / 8, 0.0));
    const double high = mean + sd * factor, low = mean - sd * factor;
    for (int j = first; j < first + 9; ++j) w[j] = std::fmax(std::fmin(w[j], high), low);
  };
  std::vector<double> estimates;
  for (const Day& day : days) {
    for (Window* w : {&price, &lag, &arms, &index, &close}) {
      std::copy_backward(w->begin(), w->end() - 1, w->end());
    }
    price[0] = lag[0] = day.average;
    arms[0] = day.arms;
    index[0] = day.indexClose / 100;
    close[0] = day.close;
    if (price[9] == 0) {
      estimates.push_back(0);
      continue;
    }
    clampCases(price, 0, 1.274f);
    clampCases(lag, 1, 1.72f);
    clampCases(arms, 1, 2.6f);
    clampCases(index, 1, 1.71f);
    clampCases(close, 1, 1.45f);
    // Case k: y of day k, the five x of the day before it.
    const Window* xs[5] = {&time, &lag, &arms, &index, &close};
    long double yMean = 0, xMean[5] = {};
    for (int k = 0; k < 9; ++k) {
      yMean += price[k] / 9.0L;
      for (int i = 0; i < 5; ++i) xMean[i] += (*xs[i])[k + 1] / 9.0L;
    }
    long double a[5][6] = {};
    for (int k = 0; k < 9; ++k) {
      long double x[5];
      for (int i = 0; i < 5; ++i) x[i] = (*xs[i])[k + 1] - xMean[i];
      for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) a[i][j] += x[i] * x[j];
        a[i][5] += x[i] * (price[k] - yMean);
      }
    }
    for (int col = 0; col < 5; ++col) {
      int pivot = col;
      for (int row = col + 1; row < 5; ++row) {
        if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
      }
      std::swap(a[col], a[pivot]);
      for (int row = 0; row < 5; ++row) {
        if (row == col) continue;
        const long double f = a[row][col] / a[col][col];
        for (int j = col; j < 6; ++j) a[row][j] -= f * a[col][j];
      }
    }
    long double estimate = yMean;
    for (int i = 0; i < 5; ++i) estimate += a[i][5] / a[i][i] * ((*xs[i])[0] - xMean[i]);
    estimates.push_back(static_cast<double>(estimate));
  }
  return estimates;
}

class RunWiring : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    days_ = fixtureDays();
    estimates_ = estimatesIndependently(days_);
    for (int n = 19; n <= kDays; ++n) cuts_[n] = runFirstDays(n);
  }
  static std::vector<Day> days_;
  static std::vector<double> estimates_;
  static std::map<int, CutRun> cuts_;
};
std::vector<Day> RunWiring::days_;
std::vector<double> RunWiring::estimates_;
std::map<int, CutRun> RunWiring::cuts_;

// Relative agreement for values written with 16 digits.
void expectClose16(double expected, double actual, const std::string& what) {
  EXPECT_NEAR(expected, actual, 1e-14 * std::fabs(expected)) << what;
}

TEST_F(RunWiring, RegressionDumpHoldsEachVariableOfTheDayBefore) {
  for (const auto& [n, cut] : cuts_) {
    ASSERT_EQ(9u, cut.v6.size()) << n;
    for (int k = 0; k < 9; ++k) {
      const std::vector<double>& row = cut.v6[k];
      ASSERT_EQ(6u, row.size());
      // Case k of day n: its independent values come from record n - k - 1, the day before.
      const Day& before = days_[n - 2 - k];
      const std::string at =
          " (run of " + std::to_string(n) + " days, case " + std::to_string(k) + ")";
      long double time = 1;
      for (int power = 0; power < 8 - k; ++power) time *= static_cast<long double>(1.05f);
      expectClose16(static_cast<double>(time), row[1],
                    "field 2 must be the time factor 1.05^(8-k) of the day before" + at);
      expectClose16(before.average, row[2],
                    "field 3 must be the average price of the day before" + at);
      expectClose16(before.arms, row[3],
                    "field 4 must be the third market field (the Arms index) as read" + at);
      expectClose16(before.indexClose / 100, row[4],
                    "field 5 must be the second market field (the index close) / 100" + at);
      expectClose16(before.close, row[5], "field 6 must be the close of the day before" + at);
    }
  }
}

TEST_F(RunWiring, LastSetDumpPairsEachPriceWithItsPrediction) {
  for (int n = 19; n <= kDays; ++n) {
    const CutRun& cut = cuts_[n];
    ASSERT_EQ(9u, cut.v2.size());
    for (int k = 0; k < 9; ++k) {
      expectClose16(days_[n - 1 - k].average, cut.v2[k].at(0),
                    "V2C9 field 1 must be the unclamped average price, latest first");
    }
    for (int k = 0; k < 9; ++k) {
      // Line k holds the estimate made on the day before day n - k.
      const double estimate = estimates_.at(n - 2 - k);
      EXPECT_NEAR(estimate, cut.v2[k].at(1), 1e-9 * std::fabs(estimate))
          << "V2C9 field 2 must be the prediction made the day before (run of " << n
          << " days, line " << k + 1 << ")";
    }
  }
}

TEST_F(RunWiring, ResultLinesFollowFromTheDumps) {
  const std::vector<std::string>& full = cuts_[kDays].result;
  ASSERT_EQ(7u, full.size());
  for (int n = 19; n <= kDays; ++n) {
    SCOPED_TRACE("day " + std::to_string(n));
    const CutRun& cut = cuts_[n];
    ASSERT_EQ(static_cast<std::size_t>(n - 18), cut.result.size());
    EXPECT_EQ(full[n - 19], cut.result.back()) << "a run cut short must write the same lines";
    std::vector<double> line = numbersOf(cut.result.back());
    ASSERT_EQ(6u, line.size());
    const Day& today = days_[n - 1];
    EXPECT_EQ(n, line[0]);
    EXPECT_EQ(today.date, line[1]) << "SP.yymmdd must be the market file's date";
    EXPECT_NEAR(today.average, line[2], 5e-7 * today.average) << "Price is the average price";

    const double perDiff = line[3], los = line[4], ratio = line[5];
    if (n < kDays) {
      // H(0) of day n is H(1) of day n + 1; E(0) is the day's price after the fit's limits.
      double prediction = cuts_[n + 1].v2[0].at(1);
      double price = cut.v6[0].at(0);
      double expected = (prediction - price) * 100 / price;
      EXPECT_EQ(expected > 0, perDiff > 0) << "Per.diff has the sign of H(0) - E(0)";
      EXPECT_NEAR(expected, perDiff, 1e-6 * std::fabs(expected) + 1e-7)
          << "Per.diff must be (H(0) - E(0)) * 100 / E(0)";
    }
    Rating rating = rateIndependently(cut.v2);
    EXPECT_NEAR(perDiff / rating.psee, ratio, 2e-6 * std::fabs(ratio) + 1e-7)
        << "Ratio must be Per.diff / PSEE (PSEE " << rating.psee << ")";
    EXPECT_NEAR(pOfT(rating.t), los, 2e-6)
        << "Los must be the p of the day's t (t " << rating.t << ")";
  }
}

TEST_F(RunWiring, SummaryAveragesTheRatedDays) {
  const CutRun& full = cuts_[kDays];
  ASSERT_FALSE(full.summaryRow3.empty());
  float sumT = 0;
  double sumAbsRatio = 0;
  for (int n = 19; n <= kDays; ++n) {
    sumT += rateIndependently(cuts_[n].v2).t;
    sumAbsRatio += std::fabs(numbersOf(cuts_[n].result.back()).at(5));
  }
  const float avgT = sumT / 7;
  EXPECT_EQ(0u, full.summaryRow3.rfind("Average p for 7 sets", 0)) << full.summaryRow3;
  EXPECT_NEAR(pOfT(avgT), numberAfterEquals(full.summaryRow3), 2e-6)
      << "Average p must be the p of the average t over the 7 sets (average t " << avgT
      << "), not the average of the daily p";
  EXPECT_NEAR(sumAbsRatio / 7, numberAfterEquals(full.summaryRow4), 2e-6 * sumAbsRatio)
      << "the average |Ratio| over the 7 sets";
  EXPECT_EQ(numbersOf(full.result.back()).at(5), numberAfterEquals(full.summaryRow5))
      << "the last set's Ratio";
}

// The fixture must keep every day's p in the sloping part of the table and the
// average t away from it, or a wrong t or a wrong average would go unnoticed.
TEST_F(RunWiring, FixtureKeepsTheFiguresWhereFaultsShow) {
  float sumT = 0;
  for (int n = 19; n <= kDays; ++n) {
    float t = rateIndependently(cuts_[n].v2).t;
    sumT += t;
    EXPECT_GT(t, 0.13f) << n;
    EXPECT_LT(t, 5.405f) << n;
  }
  EXPECT_GT(pOfT(sumT / 8) - pOfT(sumT / 7), 0.01);
}

}  // namespace
}  // namespace predictor
