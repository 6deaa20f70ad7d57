#pragma once

#include <optional>

namespace model {

// How good a run's predictions have been, from its result lines: each line
// of day N holds Price(N) and Per.diff(N), the change predicted for day N + 1.
// Only days whose own line and the line of the next day both exist count.
class PredictionScore {
 public:
  // The line of `day`; lines come in the order of their days.
  void addLine(int day, float price, float perDiff);

  // The days that count: those with a line of their next day.
  int days() const { return days_; }
  // The share of the days, in percent, on which Per.diff(N) had the sign of
  // Price(N+1) - Price(N); a zero on either side is no hit. Nothing for fewer
  // than two days, as for the two figures below.
  std::optional<double> hitsPercent() const;
  // The mean of |P(N+1) - Price(N+1)| / Price(N+1) x 100, where P(N+1) =
  // Price(N) x (1 + Per.diff(N) / 100) is the predicted price.
  std::optional<double> errorPercent() const;
  // errorPercent divided by the mean error of predicting no change,
  // |Price(N) - Price(N+1)| / Price(N+1) x 100: below 1 the predictions did
  // better than no change. Nothing as well when the price never changed.
  std::optional<double> againstNoChange() const;

 private:
  bool enough() const { return days_ >= 2; }

  int lastDay_ = 0;
  bool hasLine_ = false;
  double lastPrice_ = 0;
  double lastPerDiff_ = 0;
  int days_ = 0;
  int hits_ = 0;
  double errorSum_ = 0;
  double noChangeSum_ = 0;
};

}  // namespace model
