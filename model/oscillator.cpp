#include "model/oscillator.h"

#include <cmath>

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
  for (const double value : e) {
    if (value != value) return kMiddle;
    low = value < low ? value : low;
    high = value > high ? value : high;
  }
  const double y = (high - latest) / (high - low) * kScale;
  // A flat window has no position in its range; the middle of the chart is the neutral answer.
  if (!(y >= 0 && y <= kScale)) return kMiddle;
  // lrint rounds half to even as nearbyint does, and becomes one instruction
  // where nearbyint would be a call into the math library.
  return static_cast<std::int16_t>(std::lrint(y));
}

}  // namespace model
