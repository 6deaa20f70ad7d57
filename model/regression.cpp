#include "model/regression.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
// The C library's header is written in C, whose _Bool clang does not take in C++.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define MODEL_AVX2_PATH 1
#else
#define MODEL_AVX2_PATH 0
#endif

namespace model {
namespace {

constexpr int kCases = 9;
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

// Four doubles computed side by side, each lane rounded exactly as a double of its own. Every
// operation on them is the one a single double would get, in the same order, so that lanes
// differ from single values in nothing but speed. A vector may alias the doubles it is loaded
// from, as the lanes of TrimmedSets are.
using Vector = double __attribute__((vector_size(kSetsAtOnce * sizeof(double)), __may_alias__));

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

// Each value above the band becomes its upper limit, each below its lower one; a value that is not
// a number stays as it is. Eight of the nine go four at a time.
[[gnu::always_inline]] inline void clampCases(double* cases, const Band& band) {
  if (!band.clamps) return;
#pragma GCC unroll 2
  for (int k = 0; k < 8; k += kSetsAtOnce) {
    Vector values;
    std::memcpy(&values, cases + k, sizeof values);
    values = values > band.upper ? band.upper : values;
    values = values < band.lower ? band.lower : values;
    std::memcpy(cases + k, &values, sizeof values);
  }
  double value = cases[8];
  if (value > band.upper) value = band.upper;
  if (value < band.lower) value = band.lower;
  cases[8] = value;
}

// All the bands come from the values as they stand on entry, before any is clamped, and the
// clamped values go back into the windows. Each window's band is its own, so that the market's two
// windows may be trimmed apart from the stock's three.
[[gnu::always_inline]] inline void trimLanes(RegressionWindows& w, bool stock, bool market) {
  Band priceBand{}, lagPriceBand{}, closeBand{}, indexBBand{}, indexABand{};
  if (stock) {
    priceBand = bandOf(&w.priceWin[0], kPriceTrim);
    lagPriceBand = bandOf(&w.lagPriceWin[1], kLagPriceTrim);
    closeBand = bandOf(&w.closeWin[1], kCloseTrim);
  }
  if (market) {
    indexBBand = bandOf(&w.armsIndexWin[1], kArmsIndexTrim);
    indexABand = bandOf(&w.indexCloseWin[1], kIndexCloseTrim);
  }
  if (stock) {
    clampCases(&w.priceWin[0], priceBand);
    clampCases(&w.lagPriceWin[1], lagPriceBand);
    clampCases(&w.closeWin[1], closeBand);
  }
  if (market) {
    clampCases(&w.armsIndexWin[1], indexBBand);
    clampCases(&w.indexCloseWin[1], indexABand);
  }
}

void trimPortable(RegressionWindows& w) { trimLanes(w, true, true); }
void trimStockPortable(RegressionWindows& w) { trimLanes(w, true, false); }

#if MODEL_AVX2_PATH
[[gnu::target("avx2")]] void trimWithAvx2(RegressionWindows& w) { trimLanes(w, true, true); }
[[gnu::target("avx2")]] void trimStockWithAvx2(RegressionWindows& w) { trimLanes(w, true, false); }
#endif

// The figures in the order of their lanes: time, lagged price, index B, index A, close.
constexpr int kTime = 0;
constexpr int kFigures = TrimmedSets::kFigures;

using Lanes = TrimmedSets::Lanes;

#define LANES_OF(lanes) (*reinterpret_cast<const Vector*>((lanes).lane))

// What the fit leaves for the tests that only some lanes need.
struct Fitted {
  Vector det;
  Vector estimate;
  Vector diagonal[kFigures];    // S(i, i)
  Vector rawSquares[kFigures];  // the sums of squares before correction
};

struct Triple {
  int index[3];
};

// The ten ways to keep three of the five columns, numbered so that a 3 x 3 determinant is found
// by the two columns it lacks; the four columns other than each one; and the three of rows 1..4
// of S other than each, in their order.
struct ColumnTables {
  Triple kept[10];
  int lacking[kFigures][kFigures];
  int others[kFigures][4];
  Triple rowsWithout[kFigures];
};

constexpr ColumnTables kColumns = [] {
  ColumnTables tables{};
  int n = 0;
  for (int u = 0; u < kFigures; ++u) {
    for (int v = u + 1; v < kFigures; ++v) {
      for (int k = 0, kept = 0; k < kFigures; ++k) {
        if (k != u && k != v) tables.kept[n].index[kept++] = k;
      }
      tables.lacking[u][v] = n;
      tables.lacking[v][u] = n;
      ++n;
    }
  }
  for (int j = 0; j < kFigures; ++j) {
    for (int k = 0, other = 0; k < kFigures; ++k) {
      if (k != j) tables.others[j][other++] = k;
    }
  }
  for (int r = 1; r < kFigures; ++r) {
    for (int k = 1, row = 0; k < kFigures; ++k) {
      if (k != r) tables.rowsWithout[r].index[row++] = k;
    }
  }
  return tables;
}();

// The sums of the trimmed cases, each accumulated over the cases in their order, corrected for
// their means into S and sy; then every cofactor Cij = (-1)^(i+j) Mij of S, each minor expanded
// along its first row as (a1 D1 - a2 D2) + (a3 D3 - a4 D4), where Dn also deletes the minor's
// column n, and every 3 x 3 determinant by the rule of Sarrus, each product formed from the top
// row down. The lower three rows of a minor are rows 1..4 of S without one of them, so a 3 x 3
// determinant is shared by many minors and formed once. Last the cofactor solution b = C sy / det
// and the estimate at the entry-0 figures.
[[gnu::always_inline]] inline void fitLanes(const Lanes (&prices)[kCases],
                                            const Lanes (&figures)[kFigures][kWindowLength],
                                            Fitted& out) {
  Vector sumY = {};
  Vector sumX[kFigures] = {};
  Vector sumXY[kFigures] = {};
  Vector sumXX[kFigures][kFigures] = {};  // the upper triangle
#pragma GCC unroll 9
  for (int k = 1; k <= kCases; ++k) {
    const Vector y = LANES_OF(prices[k - 1]);
    Vector x[kFigures];
#pragma GCC unroll 5
    for (int i = 0; i < kFigures; ++i) x[i] = LANES_OF(figures[i][k]);
    sumY += y;
#pragma GCC unroll 5
    for (int i = 0; i < kFigures; ++i) {
      sumX[i] += x[i];
      sumXY[i] += y * x[i];
#pragma GCC unroll 5
      for (int j = i; j < kFigures; ++j) sumXX[i][j] += x[i] * x[j];
    }
  }
  Vector s[kFigures][kFigures];
  Vector sy[kFigures];
#pragma GCC unroll 5
  for (int i = 0; i < kFigures; ++i) {
#pragma GCC unroll 5
    for (int j = i; j < kFigures; ++j) {
      s[i][j] = sumXX[i][j] - sumX[i] * sumX[j] / kCaseCount;
      s[j][i] = s[i][j];
    }
    sy[i] = sumXY[i] - sumY * sumX[i] / kCaseCount;
    out.diagonal[i] = s[i][i];
    out.rawSquares[i] = sumXX[i][i];
  }

  // det3[n][r]: the columns kept[n] of the rows 1..4 other than r.
  Vector det3[10][kFigures];
#pragma GCC unroll 10
  for (int n = 0; n < 10; ++n) {
    const int c0 = kColumns.kept[n].index[0];
    const int c1 = kColumns.kept[n].index[1];
    const int c2 = kColumns.kept[n].index[2];
#pragma GCC unroll 4
    for (int r = 1; r < kFigures; ++r) {
      const Vector* r0 = s[kColumns.rowsWithout[r].index[0]];
      const Vector* r1 = s[kColumns.rowsWithout[r].index[1]];
      const Vector* r2 = s[kColumns.rowsWithout[r].index[2]];
      det3[n][r] =
          (r0[c0] * r1[c1] * r2[c2] + r0[c1] * r1[c2] * r2[c0] + r0[c2] * r1[c0] * r2[c1]) -
          (r0[c2] * r1[c1] * r2[c0] + r0[c0] * r1[c2] * r2[c1] + r0[c1] * r1[c0] * r2[c2]);
    }
  }
  // The first row of the minor is row 1 of S for i = 0, whose lower rows are those without row
  // 1, and row 0 of S for every other i.
  Vector c[kFigures][kFigures];
#pragma GCC unroll 5
  for (int j = 0; j < kFigures; ++j) {
    const int* cols = kColumns.others[j];
    const Vector* d0 = det3[kColumns.lacking[j][cols[0]]];
    const Vector* d1 = det3[kColumns.lacking[j][cols[1]]];
    const Vector* d2 = det3[kColumns.lacking[j][cols[2]]];
    const Vector* d3 = det3[kColumns.lacking[j][cols[3]]];
    const double sign = j % 2 == 0 ? 1.0 : -1.0;
    const Vector* a = s[1];
    c[0][j] = sign * ((a[cols[0]] * d0[1] - a[cols[1]] * d1[1]) +
                      (a[cols[2]] * d2[1] - a[cols[3]] * d3[1]));
    a = s[0];
#pragma GCC unroll 4
    for (int i = 1; i < kFigures; ++i) {
      const Vector minor =
          (a[cols[0]] * d0[i] - a[cols[1]] * d1[i]) + (a[cols[2]] * d2[i] - a[cols[3]] * d3[i]);
      c[i][j] = minor * (i % 2 == 1 ? -sign : sign);
    }
  }
  const Vector det = s[0][0] * c[0][0] + s[0][1] * c[0][1] + s[0][2] * c[0][2] + s[0][3] * c[0][3] +
                     s[0][4] * c[0][4];
  Vector b[kFigures];
#pragma GCC unroll 5
  for (int i = 0; i < kFigures; ++i) {
    b[i] =
        (c[0][i] * sy[0] + c[1][i] * sy[1] + c[2][i] * sy[2] + c[3][i] * sy[3] + c[4][i] * sy[4]) /
        det;
  }
  const Vector a =
      (sumY - b[0] * sumX[0] - b[1] * sumX[1] - b[2] * sumX[2] - b[3] * sumX[3] - b[4] * sumX[4]) /
      kCaseCount;
  out.det = det;
  out.estimate = b[0] * LANES_OF(figures[kTime][0]) + a + b[1] * LANES_OF(figures[1][0]) +
                 b[2] * LANES_OF(figures[2][0]) + b[3] * LANES_OF(figures[3][0]) +
                 b[4] * LANES_OF(figures[4][0]);
}

void fitPortable(const Lanes (&prices)[kCases], const Lanes (&figures)[kFigures][kWindowLength],
                 Fitted& out) {
  fitLanes(prices, figures, out);
}

#if MODEL_AVX2_PATH
[[gnu::target("avx2")]] void fitWithAvx2(const Lanes (&prices)[kCases],
                                         const Lanes (&figures)[kFigures][kWindowLength],
                                         Fitted& out) {
  fitLanes(prices, figures, out);
}
#endif

#undef LANES_OF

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

// Whether the nine cases of the set in lane `lane` satisfy an exact linear relation between a
// constant and the five figures, which is what makes S singular: a figure that stands still, two
// equal columns, one column a multiple of another plus a constant. The rank of the cases beside a
// column of ones is found modulo a large prime, where every exact relation between the doubles
// still holds, so that a full rank there proves the set regular. A regular set would be taken as
// singular only if the prime divided each of its 6 x 6 minors, which market data do not arrange.
bool exactlySingular(const Lanes (&figures)[kFigures][kWindowLength], int lane) {
  constexpr int kColumnCount = kFigures + 1;
  std::uint64_t a[kCases][kColumnCount];
  for (int k = 0; k < kCases; ++k) {
    a[k][0] = 1;
    for (int i = 0; i < kFigures; ++i) {
      const double value = figures[i][k + 1].lane[lane];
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

// Whether det(S) of the set in lane `lane` is as close to 0 as rounding can bring the determinant
// of a singular set.
bool nearZero(const Fitted& fitted, int lane) {
  double diagonalProduct = 1;
  double worstCancellation = 1;
  for (int i = 0; i < kFigures; ++i) {
    const double diagonal = fitted.diagonal[i][lane];
    if (!(diagonal > 0)) return true;
    diagonalProduct *= diagonal;
    const double cancellation = fitted.rawSquares[i][lane] / diagonal;
    if (cancellation > worstCancellation) worstCancellation = cancellation;
  }
  const double unit = std::numeric_limits<double>::epsilon() * worstCancellation * diagonalProduct;
  return !(fitted.det[lane] > kSingularScreen * unit);
}

bool processorHasAvx2() {
#if MODEL_AVX2_PATH
  // The C library has asked the processor and the system already; asking again would cost a trip
  // to the hypervisor on a virtual machine at every start.
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
#else
  return false;
#endif
}

}  // namespace

void trimCases(RegressionWindows& windows) {
#if MODEL_AVX2_PATH
  if (processorHasAvx2()) return trimWithAvx2(windows);
#endif
  trimPortable(windows);
}

namespace {

// trimCases of the stock's three windows alone.
void trimStockCases(RegressionWindows& windows) {
#if MODEL_AVX2_PATH
  if (processorHasAvx2()) return trimStockWithAvx2(windows);
#endif
  trimStockPortable(windows);
}

// Word by word in the open, where a call of memcmp would cost more than the comparison.
bool sameBits(const Window& a, const Window& b) {
  static_assert(sizeof(Window) % sizeof(std::uint64_t) == 0);
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < sizeof(Window) / sizeof(std::uint64_t); ++i) {
    std::uint64_t left;
    std::uint64_t right;
    std::memcpy(&left, reinterpret_cast<const char*>(&a) + i * sizeof left, sizeof left);
    std::memcpy(&right, reinterpret_cast<const char*>(&b) + i * sizeof right, sizeof right);
    differ |= left ^ right;
  }
  return differ == 0;
}

}  // namespace

void MarketTrims::trim(int day, RegressionWindows& windows) const {
  const auto at = static_cast<std::size_t>(day);
  if (at < days_.size() && days_[at].known && sameBits(days_[at].indexB, windows.armsIndexWin) &&
      sameBits(days_[at].indexA, windows.indexCloseWin)) {
    trimStockCases(windows);
    windows.armsIndexWin = days_[at].trimmedIndexB;
    windows.indexCloseWin = days_[at].trimmedIndexA;
    return;
  }
  trimCases(windows);
}

void MarketTrims::learn(int day, RegressionWindows& windows) {
  const auto at = static_cast<std::size_t>(day);
  if (day < 0) return trimCases(windows);
  if (at >= days_.size()) days_.resize(at + 1);
  Day& kept = days_[at];
  kept.indexB = windows.armsIndexWin;
  kept.indexA = windows.indexCloseWin;
  trimCases(windows);
  kept.trimmedIndexB = windows.armsIndexWin;
  kept.trimmedIndexA = windows.indexCloseWin;
  kept.known = true;
}

void TrimmedSets::add(const RegressionWindows& trimmed) {
  const int lane = count_++;
  for (int k = 0; k < kCases; ++k) prices_[k].lane[lane] = trimmed.priceWin[k];
  const Window* const figures[kFigures] = {&trimmed.timeWin, &trimmed.lagPriceWin,
                                           &trimmed.armsIndexWin, &trimmed.indexCloseWin,
                                           &trimmed.closeWin};
  for (int i = 0; i < kFigures; ++i) {
    for (int k = 0; k < kWindowLength; ++k) figures_[i][k].lane[lane] = (*figures[i])[k];
  }
}

namespace {

// The fallback, a prediction of no change, is kept for what cannot be computed: a determinant
// of exactly 0, an estimate that is not finite, and a set that is singular in exact arithmetic,
// where the determinant is rounding noise and so are the coefficients.
double estimateOf(const Fitted& fitted, const Lanes (&prices)[kCases],
                  const Lanes (&figures)[kFigures][kWindowLength], int lane) {
  const double latest = prices[0].lane[lane];
  const double noChange = std::isfinite(latest) ? latest : 0.0;
  const double estimate = fitted.estimate[lane];
  // A coefficient that is not finite (an overflow, a value that is not a number) leaves the
  // estimate not finite too, so this one test covers both.
  if (fitted.det[lane] == 0 || !std::isfinite(estimate)) return noChange;
  if (nearZero(fitted, lane) && exactlySingular(figures, lane)) return noChange;
  return estimate;
}

}  // namespace

void TrimmedSets::estimatesPortable(double (&out)[kSetsAtOnce]) {
  Fitted fitted;
  fitPortable(prices_, figures_, fitted);
  for (int lane = 0; lane < count_; ++lane) out[lane] = estimateOf(fitted, prices_, figures_, lane);
  count_ = 0;
}

bool TrimmedSets::estimatesWithAvx2(double (&out)[kSetsAtOnce]) {
  if (!processorHasAvx2()) return false;
  Fitted fitted;
#if MODEL_AVX2_PATH
  fitWithAvx2(prices_, figures_, fitted);
#endif
  for (int lane = 0; lane < count_; ++lane) out[lane] = estimateOf(fitted, prices_, figures_, lane);
  count_ = 0;
  return true;
}

bool TrimmedSets::avx2Available() { return processorHasAvx2(); }

void TrimmedSets::estimates(double (&out)[kSetsAtOnce]) {
  if (!estimatesWithAvx2(out)) estimatesPortable(out);
}

double estimateNextDay(RegressionWindows& windows) {
  trimCases(windows);
  TrimmedSets sets;
  sets.add(windows);
  double estimates[kSetsAtOnce];
  sets.estimates(estimates);
  return estimates[0];
}

}  // namespace model
