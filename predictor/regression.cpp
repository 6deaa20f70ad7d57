#include "predictor/regression.h"

#include <cmath>
#include <limits>

namespace predictor {
namespace {

constexpr int kCases = 9;
constexpr int kVariables = 5;
constexpr double kCaseCount = 9;
constexpr double kVarianceDivisor = 8;

// The trim factors have always been single-precision constants used in double arithmetic.
constexpr float kPriceTrim = 1.274f;
constexpr float kLagPriceTrim = 1.72f;
constexpr float kArmsIndexTrim = 2.6f;
constexpr float kIndexCloseTrim = 1.71f;
constexpr float kCloseTrim = 1.45f;

// The corrected sums carry a relative rounding error of about epsilon times the raw sum of squares
// over the corrected one. When det(S), as a share of the product of the diagonal that bounds it
// (Hadamard's inequality), is not this many times larger, the coefficients would have fewer than
// three digits above that noise: the figures are linearly dependent as far as the data can tell.
constexpr double kDependenceMargin = 1000;

using Matrix5 = double[kVariables][kVariables];
// [r][u][v], u < v: the 3 x 3 determinant of S on the rows other than 0 and r and the columns
// other than u and v. Every 3 x 3 determinant of the cofactor expansion is one of these 40.
using SubDeterminants = double[kVariables][kVariables][kVariables];

struct Triple {
  int index[3];
};

// The three of 0..4 other than u and v (u < v), in ascending order.
constexpr Triple othersThan(int u, int v) {
  Triple triple{};
  for (int k = 0, n = 0; k < kVariables; ++k) {
    if (k != u && k != v) triple.index[n++] = k;
  }
  return triple;
}

struct OthersTable {
  Triple of[kVariables][kVariables];
};

// Worked out at compile time, so that no index is searched for while the determinants are formed.
constexpr OthersTable kOthers = [] {
  OthersTable table{};
  for (int u = 0; u < kVariables; ++u) {
    for (int v = u + 1; v < kVariables; ++v) table.of[u][v] = othersThan(u, v);
  }
  return table;
}();

struct Limits {
  double lower;
  double upper;
};

// The band mean +- factor * standard deviation of the nine values from window[first] on.
Limits limitsOf(const Window& window, int first, float factor) {
  double sum = 0;
  double sumSq = 0;
  for (int k = first; k < first + kCases; ++k) {
    sum += window[k];
    sumSq += window[k] * window[k];
  }
  const double mean = sum / kCaseCount;
  double variance = (sumSq - sum * sum / kCaseCount) / kVarianceDivisor;
  // Cancellation can leave a nearly constant set slightly below zero; an overflow stays not finite
  // and leaves the set unclamped.
  if (variance < 0) variance = 0;
  const double spread = std::sqrt(variance) * static_cast<double>(factor);
  return {mean - spread, mean + spread};
}

void clamp(double& value, const Limits& limits) {
  // Limits that overflowed would put an infinity into the window, so such a set is left as it is.
  if (!std::isfinite(limits.lower) || !std::isfinite(limits.upper)) return;
  if (value > limits.upper) value = limits.upper;
  if (value < limits.lower) value = limits.lower;
}

// Rule of Sarrus on the submatrix of the given rows and columns, kept in their order: the three
// main-diagonal products minus the three anti-diagonal products.
double det3(const Matrix5& s, const Triple& rows, const Triple& cols) {
  const double* r0 = s[rows.index[0]];
  const double* r1 = s[rows.index[1]];
  const double* r2 = s[rows.index[2]];
  const int c0 = cols.index[0];
  const int c1 = cols.index[1];
  const int c2 = cols.index[2];
  return (r0[c0] * r1[c1] * r2[c2] + r0[c1] * r1[c2] * r2[c0] + r0[c2] * r1[c0] * r2[c1]) -
         (r0[c2] * r1[c1] * r2[c0] + r0[c0] * r1[c2] * r2[c1] + r0[c1] * r1[c0] * r2[c2]);
}

// The lower three rows of a 4 x 4 minor never include its first row, so many minors share their
// 3 x 3 determinants; each is evaluated once, by the same products as in every minor.
void subDeterminants(const Matrix5& s, SubDeterminants& det3Of) {
  for (int r = 1; r < kVariables; ++r) {
    const Triple& rows = kOthers.of[0][r];
    for (int u = 0; u < kVariables; ++u) {
      for (int v = u + 1; v < kVariables; ++v) det3Of[r][u][v] = det3(s, rows, kOthers.of[u][v]);
    }
  }
}

// Cij = (-1)^(i+j) Mij, the minor expanded along its first row as
// (a1 D1 - a2 D2) + (a3 D3 - a4 D4), where Dn deletes the minor's column n.
double cofactor(const Matrix5& s, const SubDeterminants& det3Of, int i, int j) {
  const int first = i == 0 ? 1 : 0;
  const int lowerRows = i == 0 ? 1 : i;
  int cols[4];
  for (int k = 0, n = 0; k < kVariables; ++k) {
    if (k != j) cols[n++] = k;
  }
  double d[4];
  for (int n = 0; n < 4; ++n) {
    d[n] = j < cols[n] ? det3Of[lowerRows][j][cols[n]] : det3Of[lowerRows][cols[n]][j];
  }
  const double* a = s[first];
  const double minor =
      (a[cols[0]] * d[0] - a[cols[1]] * d[1]) + (a[cols[2]] * d[2] - a[cols[3]] * d[3]);
  const double sign = (i + j) % 2 == 0 ? 1.0 : -1.0;
  return sign * minor;
}

}  // namespace

double estimateNextDay(RegressionWindows& windows) {
  Window& priceWin = windows.priceWin;
  const Window& timeWin = windows.timeWin;
  Window& lagPriceWin = windows.lagPriceWin;
  Window& armsIndexWin = windows.armsIndexWin;
  Window& indexCloseWin = windows.indexCloseWin;
  Window& closeWin = windows.closeWin;
  const Limits priceLimits = limitsOf(priceWin, 0, kPriceTrim);
  const Limits lagPriceLimits = limitsOf(lagPriceWin, 1, kLagPriceTrim);
  const Limits indexBLimits = limitsOf(armsIndexWin, 1, kArmsIndexTrim);
  const Limits indexALimits = limitsOf(indexCloseWin, 1, kIndexCloseTrim);
  const Limits closeLimits = limitsOf(closeWin, 1, kCloseTrim);
  for (int k = 0; k < kCases; ++k) clamp(priceWin[k], priceLimits);
  for (int j = 1; j <= kCases; ++j) {
    clamp(lagPriceWin[j], lagPriceLimits);
    clamp(armsIndexWin[j], indexBLimits);
    clamp(indexCloseWin[j], indexALimits);
    clamp(closeWin[j], closeLimits);
  }

  const Window* const x[kVariables] = {&timeWin, &lagPriceWin, &armsIndexWin, &indexCloseWin,
                                       &closeWin};
  double sumY = 0;
  double sumX[kVariables] = {};
  double sumXY[kVariables] = {};
  Matrix5 sumXX = {};
  for (int k = 0; k < kCases; ++k) {
    const double y = priceWin[k];
    sumY += y;
    for (int i = 0; i < kVariables; ++i) {
      const double xi = (*x[i])[k + 1];
      sumX[i] += xi;
      sumXY[i] += y * xi;
      for (int j = i; j < kVariables; ++j) sumXX[i][j] += xi * (*x[j])[k + 1];
    }
  }

  Matrix5 s;
  double sy[kVariables];
  for (int i = 0; i < kVariables; ++i) {
    for (int j = i; j < kVariables; ++j) {
      s[i][j] = sumXX[i][j] - sumX[i] * sumX[j] / kCaseCount;
      s[j][i] = s[i][j];
    }
    if (s[i][i] < 0) s[i][i] = 0;
    sy[i] = sumXY[i] - sumY * sumX[i] / kCaseCount;
  }

  SubDeterminants det3Of;
  subDeterminants(s, det3Of);
  Matrix5 c;
  for (int i = 0; i < kVariables; ++i) {
    for (int j = 0; j < kVariables; ++j) c[i][j] = cofactor(s, det3Of, i, j);
  }
  const double det = s[0][0] * c[0][0] + s[0][1] * c[0][1] + s[0][2] * c[0][2] + s[0][3] * c[0][3] +
                     s[0][4] * c[0][4];

  const double noChange = std::isfinite(priceWin[0]) ? priceWin[0] : 0.0;
  double hadamardBound = 1;
  double worstCancellation = 1;
  for (int i = 0; i < kVariables; ++i) {
    if (!(s[i][i] > 0)) return noChange;
    hadamardBound *= s[i][i];
    worstCancellation = std::fmax(worstCancellation, sumXX[i][i] / s[i][i]);
  }
  const double roundingNoise = std::numeric_limits<double>::epsilon() * worstCancellation;
  if (!(det > kDependenceMargin * roundingNoise * hadamardBound)) return noChange;

  double b[kVariables];
  for (int i = 0; i < kVariables; ++i) {
    b[i] =
        (c[0][i] * sy[0] + c[1][i] * sy[1] + c[2][i] * sy[2] + c[3][i] * sy[3] + c[4][i] * sy[4]) /
        det;
  }
  const double a =
      (sumY - b[0] * sumX[0] - b[1] * sumX[1] - b[2] * sumX[2] - b[3] * sumX[3] - b[4] * sumX[4]) /
      kCaseCount;
  const double estimate = b[0] * timeWin[0] + a + b[1] * lagPriceWin[0] + b[2] * armsIndexWin[0] +
                          b[3] * indexCloseWin[0] + b[4] * closeWin[0];
  return std::isfinite(estimate) ? estimate : noChange;
}

}  // namespace predictor
