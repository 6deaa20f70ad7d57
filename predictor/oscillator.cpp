#include "predictor/oscillator.h"

#include <cmath>

namespace predictor {
namespace {

constexpr double kScale = 300;
constexpr std::int16_t kMiddle = 150;

// Repeated exchange passes until one pass exchanges nothing. The exchange is written as a
// selection, which the compiler turns into code without branches that cannot be predicted.
void exchangeSort(History& work) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i + 1 < kHistoryLength; ++i) {
      const double left = work[i];
      const double right = work[i + 1];
      const bool exchange = left > right;
      work[i] = exchange ? right : left;
      work[i + 1] = exchange ? left : right;
      exchanged |= exchange;
    }
  }
}

}  // namespace

std::int16_t oscillator(const History& e) {
  History oscWork = e;
  const double latest = oscWork[0];
  exchangeSort(oscWork);
  const double low = oscWork[0];
  const double high = oscWork[kHistoryLength - 1];
  const double y = (high - latest) / (high - low) * kScale;
  // A flat window has no position in its range; the middle of the chart is the neutral answer.
  if (!(y >= 0 && y <= kScale)) return kMiddle;
  return static_cast<std::int16_t>(std::nearbyint(y));
}

}  // namespace predictor
