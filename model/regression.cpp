#include "model/regression.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace model {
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

// Rounding leaves the determinant of an exactly singular set within a few units of epsilon times
// the worst cancellation in the corrected sums times the product of the diagonal of S. Below this
// many such units the exact test decides whether a set is singular; the screen only spares that
// test to sets far from singular, so it errs on the wide side.
constexpr double kSingularScreen = 65536;

// Two doubles computed side by side, each lane rounded exactly as a double of its own. The loops
// over cases, figures and determinants are unrolled, so that every index is a constant and the
// pairs stay in registers.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

struct Band {
  double lower;
  double upper;
  bool clamps;
};

// The band mean +- factor * standard deviation of nine cases. A corrected sum of squares of 0 or
// below means that the nine values are equal up to rounding, so that none lies outside any band;
// limits that overflowed would put an infinity into the window.
[[gnu::always_inline]] inline Band bandOf(const double* cases, float factor) {
  double sum = 0;
  double sumSq = 0;
#pragma GCC unroll 9
  for (int k = 0; k < kCases; ++k) {
    sum += cases[k];
    sumSq += cases[k] * cases[k];
  }
  const double mean = sum / kCaseCount;
  const double corrected = sumSq - sum * sum / kCaseCount;
  if (!(corrected > 0)) return {mean, mean, false};
  const double spread = std::sqrt(corrected / kVarianceDivisor) * static_cast<double>(factor);
  const double lower = mean - spread;
  const double upper = mean + spread;
  return {lower, upper, std::isfinite(lower) && std::isfinite(upper)};
}

[[gnu::always_inline]] inline void clampCases(double* cases, const Band& band) {
  if (!band.clamps) return;
#pragma GCC unroll 9
  for (int k = 0; k < kCases; ++k) {
    double value = cases[k];
    if (value > band.upper) value = band.upper;
    if (value < band.lower) value = band.lower;
    cases[k] = value;
  }
}

// All five bands come from the values as they stand on entry, before any is clamped, and the
// clamped values go back into the windows.
void trimCases(RegressionWindows& w) {
  const Band priceBand = bandOf(&w.priceWin[0], kPriceTrim);
  const Band lagPriceBand = bandOf(&w.lagPriceWin[1], kLagPriceTrim);
  const Band indexBBand = bandOf(&w.armsIndexWin[1], kArmsIndexTrim);
  const Band indexABand = bandOf(&w.indexCloseWin[1], kIndexCloseTrim);
  const Band closeBand = bandOf(&w.closeWin[1], kCloseTrim);
  clampCases(&w.priceWin[0], priceBand);
  clampCases(&w.lagPriceWin[1], lagPriceBand);
  clampCases(&w.armsIndexWin[1], indexBBand);
  clampCases(&w.indexCloseWin[1], indexABand);
  clampCases(&w.closeWin[1], closeBand);
}

struct Sums {
  double sumY;
  double sumX[kVariables];
  double rawSquares[kVariables];  // the sums of squares before correction
  double s[kVariables][kVariables];
  double sy[kVariables];
};

// The sums of the trimmed cases, each accumulated over the cases in their order. The figures
// go in pairs (time and lagged price, index B and index A, the close and nothing), and row i of
// the cross-products takes the pairs from its own on, so the upper triangle of S is formed and
// mirrored.
Sums sumsOf(const RegressionWindows& w) {
  constexpr int kPairs = 3;
  double sumY = 0;
  Pair sumX[kPairs] = {};
  Pair sumXY[kPairs] = {};
  Pair sumXX[kVariables][kPairs] = {};
#pragma GCC unroll 9
  for (int k = 1; k <= kCases; ++k) {
    const double y = w.priceWin[k - 1];
    const Pair x[kPairs] = {{w.timeWin[k], w.lagPriceWin[k]},
                            {w.armsIndexWin[k], w.indexCloseWin[k]},
                            {w.closeWin[k], 0}};
    sumY += y;
#pragma GCC unroll 3
    for (int p = 0; p < kPairs; ++p) {
      sumX[p] += x[p];
      sumXY[p] += y * x[p];
    }
#pragma GCC unroll 5
    for (int i = 0; i < kVariables; ++i) {
      const double xi = x[i / 2][i % 2];
#pragma GCC unroll 3
      for (int p = i / 2; p < kPairs; ++p) sumXX[i][p] += xi * x[p];
    }
  }

  Sums sums;
  sums.sumY = sumY;
#pragma GCC unroll 5
  for (int i = 0; i < kVariables; ++i) {
    sums.sumX[i] = sumX[i / 2][i % 2];
    sums.rawSquares[i] = sumXX[i][i / 2][i % 2];
  }
#pragma GCC unroll 5
  for (int i = 0; i < kVariables; ++i) {
#pragma GCC unroll 3
    for (int p = i / 2; p < kPairs; ++p) {
      const Pair row = sumXX[i][p] - sums.sumX[i] * sumX[p] / kCaseCount;
      sums.s[i][2 * p] = row[0];
      if (2 * p + 1 < kVariables) sums.s[i][2 * p + 1] = row[1];
    }
#pragma GCC unroll 4
    for (int j = 0; j < i; ++j) sums.s[i][j] = sums.s[j][i];
  }
#pragma GCC unroll 3
  for (int p = 0; p < kPairs; ++p) {
    const Pair part = sumXY[p] - sumY * sumX[p] / kCaseCount;
    sums.sy[2 * p] = part[0];
    if (2 * p + 1 < kVariables) sums.sy[2 * p + 1] = part[1];
  }
  return sums;
}

struct Triple {
  int index[3];
};

// The ten ways to keep three of the five columns, numbered so that a 3 x 3 determinant is found
// by the two columns it lacks; and the four columns other than each one.
struct ColumnTables {
  Triple kept[10];
  int lacking[kVariables][kVariables];
  int others[kVariables][4];
};

constexpr ColumnTables kColumns = [] {
  ColumnTables tables{};
  int n = 0;
  for (int u = 0; u < kVariables; ++u) {
    for (int v = u + 1; v < kVariables; ++v) {
      for (int k = 0, kept = 0; k < kVariables; ++k) {
        if (k != u && k != v) tables.kept[n].index[kept++] = k;
      }
      tables.lacking[u][v] = n;
      tables.lacking[v][u] = n;
      ++n;
    }
  }
  for (int j = 0; j < kVariables; ++j) {
    for (int k = 0, other = 0; k < kVariables; ++k) {
      if (k != j) tables.others[j][other++] = k;
    }
  }
  return tables;
}();

using Matrix5 = double[kVariables][kVariables];

// Every cofactor Cij = (-1)^(i+j) Mij, each minor expanded along its first row
// as (a1 D1 - a2 D2) + (a3 D3 - a4 D4), where Dn also deletes the minor's column n, and every 3 x 3
// determinant by the rule of Sarrus. The lower three rows of a minor are rows 1..4 of S without
// one of them, so a 3 x 3 determinant is shared by many minors and formed once, by the same
// products as in each. Lane h of half g stands for the rows other than 0 and r = 2g + h + 1.
void cofactorsOf(const Matrix5& s, Matrix5& c) {
  Pair top[2][kVariables];
  Pair middle[2][kVariables];
  Pair bottom[2][kVariables];
#pragma GCC unroll 5
  for (int col = 0; col < kVariables; ++col) {
    top[0][col] = Pair{s[2][col], s[1][col]};
    top[1][col] = Pair{s[1][col], s[1][col]};
    middle[0][col] = Pair{s[3][col], s[3][col]};
    middle[1][col] = Pair{s[2][col], s[2][col]};
    bottom[0][col] = Pair{s[4][col], s[4][col]};
    bottom[1][col] = Pair{s[4][col], s[3][col]};
  }
  // The three main-diagonal products minus the three anti-diagonal products, each product formed
  // from the top row down.
  Pair det3[10][2];
#pragma GCC unroll 10
  for (int n = 0; n < 10; ++n) {
    const int c0 = kColumns.kept[n].index[0];
    const int c1 = kColumns.kept[n].index[1];
    const int c2 = kColumns.kept[n].index[2];
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
      const Pair* r0 = top[g];
      const Pair* r1 = middle[g];
      const Pair* r2 = bottom[g];
      det3[n][g] =
          (r0[c0] * r1[c1] * r2[c2] + r0[c1] * r1[c2] * r2[c0] + r0[c2] * r1[c0] * r2[c1]) -
          (r0[c2] * r1[c1] * r2[c0] + r0[c0] * r1[c2] * r2[c1] + r0[c1] * r1[c0] * r2[c2]);
    }
  }
  // The first row of the minor is row 1 of S for i = 0, whose lower rows are those of r = 1, and
  // row 0 of S for every other i.
#pragma GCC unroll 5
  for (int j = 0; j < kVariables; ++j) {
    const int* cols = kColumns.others[j];
    const Pair(&d0)[2] = det3[kColumns.lacking[j][cols[0]]];
    const Pair(&d1)[2] = det3[kColumns.lacking[j][cols[1]]];
    const Pair(&d2)[2] = det3[kColumns.lacking[j][cols[2]]];
    const Pair(&d3)[2] = det3[kColumns.lacking[j][cols[3]]];
    const double sign = j % 2 == 0 ? 1.0 : -1.0;
    const double* a = s[1];
    c[0][j] = sign * ((a[cols[0]] * d0[0][0] - a[cols[1]] * d1[0][0]) +
                      (a[cols[2]] * d2[0][0] - a[cols[3]] * d3[0][0]));
    a = s[0];
    const Pair laneSigns = {-sign, sign};
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
      const Pair minors =
          (a[cols[0]] * d0[g] - a[cols[1]] * d1[g]) + (a[cols[2]] * d2[g] - a[cols[3]] * d3[g]);
      const Pair cofactors = minors * laneSigns;
      c[2 * g + 1][j] = cofactors[0];
      c[2 * g + 2][j] = cofactors[1];
    }
  }
}

// Arithmetic modulo the prime 2^61 - 1, in which a power of two is a rotation of the bits.
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

std::uint64_t mulMod(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  const std::uint64_t sum =
      static_cast<std::uint64_t>(product & kPrime) + static_cast<std::uint64_t>(product >> 61);
  return sum >= kPrime ? sum - kPrime : sum;
}

std::uint64_t subMod(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a + kPrime - b; }

// A finite double is an integer of at most 53 bits times a power of two, and both have an image
// modulo the prime; since 2^61 is 1 there, only the power modulo 61 counts, negative ones too.
std::uint64_t residueOf(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // A subnormal has no hidden bit and the exponent of the smallest normal.
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int power = (biased == 0 ? 1 : biased) - 1075;
  const int shift = (power % 61 + 61) % 61;
  const std::uint64_t residue = mulMod(mantissa, std::uint64_t{1} << shift);
  return value < 0 ? subMod(0, residue) : residue;
}

// Whether the nine cases satisfy an exact linear relation between a constant and the five
// figures, which is what makes S singular: a figure that stands still, two equal columns, one
// column a multiple of another plus a constant. The rank of the cases beside a column of ones is
// found modulo a large prime, where every exact relation between the doubles still holds, so
// that a full rank there proves the set regular. A regular set would be taken as singular only if
// the prime divided each of its 6 x 6 minors, which market data do not arrange.
bool exactlySingular(const RegressionWindows& w) {
  const Window* const x[kVariables] = {&w.timeWin, &w.lagPriceWin, &w.armsIndexWin,
                                       &w.indexCloseWin, &w.closeWin};
  constexpr int kColumnCount = kVariables + 1;
  std::uint64_t a[kCases][kColumnCount];
  for (int k = 0; k < kCases; ++k) {
    a[k][0] = 1;
    for (int i = 0; i < kVariables; ++i) {
      const double value = (*x[i])[k + 1];
      // Such a value has already left the estimate not finite; it has no residue.
      if (!std::isfinite(value)) return false;
      a[k][i + 1] = residueOf(value);
    }
  }
  // Elimination without division: each row below the pivot becomes pivot times the row minus its
  // entry times the pivot row, which keeps the rank.
  for (int col = 0; col < kColumnCount; ++col) {
    int pivot = col;
    while (pivot < kCases && a[pivot][col] == 0) ++pivot;
    if (pivot == kCases) return true;
    for (int j = col; j < kColumnCount; ++j) {
      const std::uint64_t swapped = a[col][j];
      a[col][j] = a[pivot][j];
      a[pivot][j] = swapped;
    }
    for (int r = col + 1; r < kCases; ++r) {
      const std::uint64_t factor = a[r][col];
      if (factor == 0) continue;
      for (int j = col; j < kColumnCount; ++j) {
        a[r][j] = subMod(mulMod(a[r][j], a[col][col]), mulMod(a[col][j], factor));
      }
    }
  }
  return false;
}

// Whether det(S) is as close to 0 as rounding can bring the determinant of a singular set.
bool nearZero(const Sums& sums, double det) {
  double diagonalProduct = 1;
  double worstCancellation = 1;
#pragma GCC unroll 5
  for (int i = 0; i < kVariables; ++i) {
    const double diagonal = sums.s[i][i];
    if (!(diagonal > 0)) return true;
    diagonalProduct *= diagonal;
    const double cancellation = sums.rawSquares[i] / diagonal;
    if (cancellation > worstCancellation) worstCancellation = cancellation;
  }
  const double unit = std::numeric_limits<double>::epsilon() * worstCancellation * diagonalProduct;
  return !(det > kSingularScreen * unit);
}

}  // namespace

double estimateNextDay(RegressionWindows& windows) {
  trimCases(windows);
  const Sums sums = sumsOf(windows);
  const Matrix5& s = sums.s;
  const double* sy = sums.sy;
  const double* sumX = sums.sumX;
  Matrix5 c;
  cofactorsOf(s, c);
  const double det = s[0][0] * c[0][0] + s[0][1] * c[0][1] + s[0][2] * c[0][2] + s[0][3] * c[0][3] +
                     s[0][4] * c[0][4];

  // The fallback, a prediction of no change, is kept for what cannot be computed: a determinant
  // of exactly 0, an estimate that is not finite, and a set that is singular in exact arithmetic,
  // where the determinant is rounding noise and so are the coefficients.
  const Window& priceWin = windows.priceWin;
  const double noChange = std::isfinite(priceWin[0]) ? priceWin[0] : 0.0;
  if (det == 0) return noChange;
  double b[kVariables];
#pragma GCC unroll 5
  for (int i = 0; i < kVariables; ++i) {
    b[i] =
        (c[0][i] * sy[0] + c[1][i] * sy[1] + c[2][i] * sy[2] + c[3][i] * sy[3] + c[4][i] * sy[4]) /
        det;
  }
  const double a = (sums.sumY - b[0] * sumX[0] - b[1] * sumX[1] - b[2] * sumX[2] - b[3] * sumX[3] -
                    b[4] * sumX[4]) /
                   kCaseCount;
  const double estimate = b[0] * windows.timeWin[0] + a + b[1] * windows.lagPriceWin[0] +
                          b[2] * windows.armsIndexWin[0] + b[3] * windows.indexCloseWin[0] +
                          b[4] * windows.closeWin[0];
  // A coefficient that is not finite (an overflow, a value that is not a number) leaves the
  // estimate not finite too, so this one test covers both.
  if (!std::isfinite(estimate)) return noChange;
  if (nearZero(sums, det) && exactlySingular(windows)) return noChange;
  return estimate;
}

}  // namespace model
