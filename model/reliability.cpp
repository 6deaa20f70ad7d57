#include "model/reliability.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "model/regression.h"

namespace model {
namespace {

constexpr int kPairs = 9;
constexpr double kPairCount = 9;
constexpr double kDegreesOfFreedom = 7;
constexpr float kTSquaredFloor = 0.002f;
constexpr float kTCap = 5.405f;
constexpr float kPercent = 100.0f;
constexpr float kPseeFallback = 0.000001f;
constexpr float kTLowest = 0.13f;
constexpr float kPHighest = 0.9f;
constexpr float kPLowest = 0.001f;

// a = p_(i-1) - p_i, b = -t_i * a, c = t_(i-1) - t_i and d = p_i, worked out exactly in decimal
// and then held as singles, as the table was always written.
constexpr std::array<TInterval, 15> kTTable = {{
    {0.263f, 0.1f, -0.0263f, -0.133f, 0.8f},
    {0.402f, 0.1f, -0.0402f, -0.139f, 0.7f},
    {0.549f, 0.1f, -0.0549f, -0.147f, 0.6f},
    {0.711f, 0.1f, -0.0711f, -0.162f, 0.5f},
    {0.896f, 0.1f, -0.0896f, -0.185f, 0.4f},
    {1.119f, 0.1f, -0.1119f, -0.223f, 0.3f},
    {1.254f, 0.05f, -0.0627f, -0.135f, 0.25f},
    {1.415f, 0.05f, -0.07075f, -0.161f, 0.2f},
    {1.895f, 0.1f, -0.1895f, -0.48f, 0.1f},
    {2.365f, 0.05f, -0.11825f, -0.47f, 0.05f},
    {2.841f, 0.025f, -0.071025f, -0.476f, 0.025f},
    {2.998f, 0.005f, -0.01499f, -0.157f, 0.02f},
    {3.499f, 0.01f, -0.03499f, -0.501f, 0.01f},
    {4.029f, 0.005f, -0.020145f, -0.53f, 0.005f},
    {5.405f, 0.004f, -0.02162f, -1.376f, 0.001f},
}};

float tStatOf(double sxx, double sxy, double syy) {
  // Nothing to correlate when either side of the set is constant (or the sums are not finite).
  if (!(sxx > 0 && syy > 0)) return std::sqrt(kTSquaredFloor);
  const double rSquared = sxy / (syy * sxx) * sxy;
  if (!std::isfinite(rSquared)) return std::sqrt(kTSquaredFloor);
  // Only an exact 1 divides by zero; rounding that lifts r squared above 1 gives a negative t
  // squared, which the floor takes like any other.
  if (rSquared == 1) return kTCap;
  float tSquared = static_cast<float>(rSquared / (1 - rSquared) * kDegreesOfFreedom);
  if (tSquared < kTSquaredFloor) tSquared = kTSquaredFloor;
  float tStat = static_cast<float>(std::sqrt(static_cast<double>(tSquared)));
  if (tStat > kTCap) tStat = kTCap;
  return tStat;
}

float pseeOf(double sx, double sxx, double sxy, double syy) {
  // Predictions that never change explain nothing: the whole spread of the actual prices is error.
  const double slope = syy > 0 ? sxy / syy : 0;
  const double residualVariance = (sxx - slope * sxy) / kDegreesOfFreedom;
  if (!(residualVariance > 0)) return kPseeFallback;
  const float see = static_cast<float>(std::sqrt(residualVariance));
  const float psee = static_cast<float>(static_cast<double>(see) * kPercent * kPairCount / sx);
  // A mean price that is zero or negative has no meaningful percentage.
  if (!(psee > 0) || !std::isfinite(psee)) return kPseeFallback;
  return psee;
}

// Four doubles or four singles computed side by side, each lane rounded as a value of its own.
using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
using Singles = float __attribute__((vector_size(4 * sizeof(float))));
using DoubleMask = long long __attribute__((vector_size(4 * sizeof(long long))));
using SingleMask = int __attribute__((vector_size(4 * sizeof(int))));

// What rateSet does, lane by lane, each operation in the same order: where rateSet returns early,
// the lane takes that value and the rest of its lane is not used.
[[gnu::always_inline]] inline void rateLanes(const double* actual, const double* predicted,
                                             SetRating (&ratings)[4]) {
  Doubles sumX = {};
  Doubles sumY = {};
  Doubles sumXX = {};
  Doubles sumXY = {};
  Doubles sumYY = {};
#pragma GCC unroll 9
  for (int k = 0; k < kPairs; ++k) {
    // Lane i is the set of day 3 - i.
    Doubles x;
    Doubles y;
    std::memcpy(&x, actual + k, sizeof x);
    std::memcpy(&y, predicted + k + 1, sizeof y);
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
    sumYY += y * y;
  }
  const Doubles sxx = sumXX - sumX * sumX / kPairCount;
  const Doubles sxy = sumXY - sumX * sumY / kPairCount;
  const Doubles syy = sumYY - sumY * sumY / kPairCount;

  // tStatOf.
  const float floorT = std::sqrt(kTSquaredFloor);
  const DoubleMask correlated = (sxx > 0) & (syy > 0);
  const Doubles rSquared = sxy / (syy * sxx) * sxy;
  const DoubleMask finite = (rSquared - rSquared) == 0;
  // An exact 1 needs no test of its own here: its t squared is infinite, which the cap takes.
  Singles tSquared =
      __builtin_convertvector(rSquared / (1 - rSquared) * kDegreesOfFreedom, Singles);
  tSquared = tSquared < kTSquaredFloor ? kTSquaredFloor : tSquared;
  Doubles tRoot = __builtin_convertvector(tSquared, Doubles);
  for (int lane = 0; lane < 4; ++lane) tRoot[lane] = std::sqrt(tRoot[lane]);
  Singles tStat = __builtin_convertvector(tRoot, Singles);
  tStat = tStat > kTCap ? kTCap : tStat;
  const SingleMask atFloor = __builtin_convertvector(~correlated | ~finite, SingleMask);
  tStat = atFloor != 0 ? floorT : tStat;

  // pseeOf.
  const Doubles slope = syy > 0 ? sxy / syy : 0;
  const Doubles residualVariance = (sxx - slope * sxy) / kDegreesOfFreedom;
  Doubles seeRoot = residualVariance;
  for (int lane = 0; lane < 4; ++lane) seeRoot[lane] = std::sqrt(seeRoot[lane]);
  const Singles see = __builtin_convertvector(seeRoot, Singles);
  Singles psee = __builtin_convertvector(
      __builtin_convertvector(see, Doubles) * static_cast<double>(kPercent) * kPairCount / sumX,
      Singles);
  // A residual variance that is not positive needs no test of its own either: its root is 0 or
  // not a number, and so is psee.
  const SingleMask pseeGood = (psee > 0) & ((psee - psee) == 0);
  psee = pseeGood != 0 ? psee : kPseeFallback;
  for (int lane = 0; lane < 4; ++lane) ratings[3 - lane] = {tStat[lane], psee[lane]};
}

void rateFourPortable(const double* actual, const double* predicted, SetRating (&ratings)[4]) {
  rateLanes(actual, predicted, ratings);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void rateFourWithAvx2(const double* actual, const double* predicted,
                                              SetRating (&ratings)[4]) {
  rateLanes(actual, predicted, ratings);
}
#endif

}  // namespace

void rateFourSets(const double* actual, const double* predicted, SetRating (&ratings)[4]) {
#if defined(__x86_64__)
  // The same test as the fit's: the C library's record of the processor.
  if (TrimmedSets::avx2Available()) return rateFourWithAvx2(actual, predicted, ratings);
#endif
  rateFourPortable(actual, predicted, ratings);
}

SetRating rateSet(const History& actualPrices, const Window& predictions) {
  double sumX = 0;
  double sumY = 0;
  double sumXX = 0;
  double sumXY = 0;
  double sumYY = 0;
  for (int k = 0; k < kPairs; ++k) {
    const double x = actualPrices[k];     // E(k)
    const double y = predictions[k + 1];  // H(k + 1), made the day before
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
    sumYY += y * y;
  }
  const double sxx = sumXX - sumX * sumX / kPairCount;
  const double sxy = sumXY - sumX * sumY / kPairCount;
  const double syy = sumYY - sumY * sumY / kPairCount;
  return {tStatOf(sxx, sxy, syy), pseeOf(sumX, sxx, sxy, syy)};
}

std::span<const TInterval> tIntervals() { return kTTable; }

float tToP(float x) {
  // Not a number is no evidence of correlation either.
  if (!(x > kTLowest)) return kPHighest;
  // The first interval whose upper end x does not pass, the ends rising: as many as x passes,
  // counted without a branch, since which interval a day's t falls in is as good as random.
  // The ends in a row of their own, which the compiler compares four at a time.
  static constexpr std::array<float, 16> kEnds = [] {
    std::array<float, 16> ends{};
    for (std::size_t i = 0; i < ends.size(); ++i) {
      ends[i] = i < kTTable.size() ? kTTable[i].tHigh : std::numeric_limits<float>::infinity();
    }
    return ends;
  }();
  int passed = 0;
  for (const float end : kEnds) passed += x > end ? 1 : 0;
  if (passed == static_cast<int>(kTTable.size())) return kPLowest;
  const TInterval& row = kTTable[static_cast<std::size_t>(passed)];
  const double a = row.a;
  const double b = row.b;
  const double c = row.c;
  const double d = row.d;
  return static_cast<float>((static_cast<double>(x) * a + b) / c + d);
}

}  // namespace model
