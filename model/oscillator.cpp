#include "model/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace model {
namespace {

constexpr double kScale = 300;
constexpr std::int16_t kMiddle = 150;

}  // namespace

std::int16_t oscillator(const History& e) {
  const double latest = e[0];
  // The ends of the sorted window are its least and greatest values; one pass finds them.
  double low = latest;
  double high = latest;
#if defined(__SSE2__)
  // Two at a time. Which of two zeros of either sign is kept changes neither difference below.
  static_assert(kHistoryLength % 2 == 1);
  __m128d lows = _mm_set1_pd(latest);
  __m128d highs = lows;
  __m128d numbers = _mm_cmpeq_pd(lows, lows);
  for (int k = 1; k < kHistoryLength; k += 2) {
    const __m128d two = _mm_loadu_pd(&e[static_cast<std::size_t>(k)]);
    numbers = _mm_and_pd(numbers, _mm_cmpeq_pd(two, two));
    lows = _mm_min_pd(lows, two);
    highs = _mm_max_pd(highs, two);
  }
  if (_mm_movemask_pd(numbers) != 3) return kMiddle;
  low = std::min(_mm_cvtsd_f64(lows), _mm_cvtsd_f64(_mm_unpackhi_pd(lows, lows)));
  high = std::max(_mm_cvtsd_f64(highs), _mm_cvtsd_f64(_mm_unpackhi_pd(highs, highs)));
#else
  for (const double value : e) {
    if (value != value) return kMiddle;
    low = value < low ? value : low;
    high = value > high ? value : high;
  }
#endif
  const double y = (high - latest) / (high - low) * kScale;
  // A flat window has no position in its range; the middle of the chart is the neutral answer.
  if (!(y >= 0 && y <= kScale)) return kMiddle;
  // lrint rounds half to even as nearbyint does, and becomes one instruction
  // where nearbyint would be a call into the math library.
  return static_cast<std::int16_t>(std::lrint(y));
}

}  // namespace model
