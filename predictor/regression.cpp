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
constexpr float kIndexBTrim = 2.6f;
constexpr float kIndexATrim = 1.71f;
constexpr float kCloseTrim = 1.45f;

// The corrected sums carry a relative rounding error of about epsilon times the raw sum of squares
// over the corrected one. When det(S), as a share of the product of the diagonal that bounds it
// (Hadamard's inequality), is not this many times larger, the coefficients would have fewer than
// three digits above that noise: the figures are linearly dependent as far as the data can tell.
constexpr double kDependenceMargin = 1000;

using Matrix3 = double[3][3];
using Matrix4 = double[4][4];
using Matrix5 = double[kVariables][kVariables];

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

// Rule of Sarrus: the three main-diagonal products minus the three anti-diagonal products.
double det3(const Matrix3& m) {
  return (m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1]) -
         (m[0][2] * m[1][1] * m[2][0] + m[0][0] * m[1][2] * m[2][1] + m[0][1] * m[1][0] * m[2][2]);
}

// Expansion along the first row, the four terms paired as (a1 D1 - a2 D2) + (a3 D3 - a4 D4).
double det4(const Matrix4& m) {
  double d[4];
  for (int n = 0; n < 4; ++n) {
    Matrix3 sub;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0, col = 0; col < 4; ++col) {
        if (col != n) sub[r][c++] = m[r + 1][col];
      }
    }
    d[n] = det3(sub);
  }
  return (m[0][0] * d[0] - m[0][1] * d[1]) + (m[0][2] * d[2] - m[0][3] * d[3]);
}

double cofactor(const Matrix5& s, int i, int j) {
  Matrix4 minor;
  for (int r = 0, row = 0; row < kVariables; ++row) {
    if (row == i) continue;
    for (int c = 0, col = 0; col < kVariables; ++col) {
      if (col != j) minor[r][c++] = s[row][col];
    }
    ++r;
  }
  const double sign = (i + j) % 2 == 0 ? 1.0 : -1.0;
  return sign * det4(minor);
}

}  // namespace

double estimateNextDay(Window& priceWin, const Window& timeWin, Window& lagPriceWin,
                       Window& indexBWin, Window& indexAWin, Window& closeWin) {
  const Limits priceLimits = limitsOf(priceWin, 0, kPriceTrim);
  const Limits lagPriceLimits = limitsOf(lagPriceWin, 1, kLagPriceTrim);
  const Limits indexBLimits = limitsOf(indexBWin, 1, kIndexBTrim);
  const Limits indexALimits = limitsOf(indexAWin, 1, kIndexATrim);
  const Limits closeLimits = limitsOf(closeWin, 1, kCloseTrim);
  for (int k = 0; k < kCases; ++k) clamp(priceWin[k], priceLimits);
  for (int j = 1; j <= kCases; ++j) {
    clamp(lagPriceWin[j], lagPriceLimits);
    clamp(indexBWin[j], indexBLimits);
    clamp(indexAWin[j], indexALimits);
    clamp(closeWin[j], closeLimits);
  }

  const Window* const x[kVariables] = {&timeWin, &lagPriceWin, &indexBWin, &indexAWin, &closeWin};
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

  Matrix5 c;
  for (int i = 0; i < kVariables; ++i) {
    for (int j = 0; j < kVariables; ++j) c[i][j] = cofactor(s, i, j);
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
  const double estimate = b[0] * timeWin[0] + a + b[1] * lagPriceWin[0] + b[2] * indexBWin[0] +
                          b[3] * indexAWin[0] + b[4] * closeWin[0];
  return std::isfinite(estimate) ? estimate : noChange;
}

}  // namespace predictor
