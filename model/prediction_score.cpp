#include "model/prediction_score.h"

#include <cmath>

namespace model {

void PredictionScore::addLine(int day, float price, float perDiff) {
  const double next = price;
  // A price of 0 gives no relative error; such a day counts on neither side.
  if (hasLine_ && day == lastDay_ + 1 && next != 0) {
    ++days_;
    const double moved = next - lastPrice_;
    // Counted without a branch: whether a prediction hit is as good as random.
    hits_ += static_cast<int>((lastPerDiff_ > 0) & (moved > 0)) |
             static_cast<int>((lastPerDiff_ < 0) & (moved < 0));
    const double predicted = lastPrice_ * (1 + lastPerDiff_ / 100);
    errorSum_ += std::fabs(predicted - next) / next * 100;
    noChangeSum_ += std::fabs(lastPrice_ - next) / next * 100;
  }
  hasLine_ = true;
  lastDay_ = day;
  lastPrice_ = price;
  lastPerDiff_ = perDiff;
}

std::optional<double> PredictionScore::hitsPercent() const {
  if (!enough()) return std::nullopt;
  return 100.0 * hits_ / days_;
}

std::optional<double> PredictionScore::errorPercent() const {
  if (!enough()) return std::nullopt;
  return errorSum_ / days_;
}

std::optional<double> PredictionScore::againstNoChange() const {
  if (!enough() || noChangeSum_ == 0) return std::nullopt;
  return errorSum_ / noChangeSum_;
}

}  // namespace model
