#pragma once

#include <vector>

#include "model/lag_windows.h"

namespace model {

// Clamps the case values of every window but timeWin into its band of mean +- k standard
// deviations: priceWin(0..8) and entries 1..9 of the other four windows. All five bands come from
// the values as they stand on entry; a window whose nine case values are equal up to rounding is
// left as it is. timeWin, priceWin(9) and entry 0 of the independent windows are never changed.
// The clamped values stay in the windows, where the next day finds them.
void trimCases(RegressionWindows& windows);

// The market's two windows (index B, index A) as trimCases leaves them on each day of one run:
// every run over the same market file that trims on the same days has them alike. A run that
// finds its day's two windows as they were, to the bit, takes them trimmed and trims only the
// stock's three; a run of a batch then spends the market's share of the trim once for all.
class MarketTrims {
 public:
  // trimCases for the run's day `day`, the market's windows taken from the day learnt when they
  // are the same.
  void trim(int day, RegressionWindows& windows) const;
  // trimCases, keeping the market's windows of `day` before and after.
  void learn(int day, RegressionWindows& windows);

 private:
  struct Day {
    bool known = false;
    Window indexB{}, indexA{};
    Window trimmedIndexB{}, trimmedIndexA{};
  };
  std::vector<Day> days_;
};

// Fits the average price of each of the nine days 0..8 on five figures of the day before it
// (time, average price, index B, index A, close: entries 1..9) of a set trimCases has trimmed, and
// applies the fit to the entry-0 figures. The estimate of the next day's average price is the
// cofactor solution however small det(S) is. Only where it cannot be computed, that is where
// det(S) is exactly 0, the five figures and a constant are exactly linearly dependent over the
// nine days (a figure that stands still, two equal ones) or the estimate is not finite, it is
// priceWin(0), a prediction of no change (0 if that is not finite either).
//
// Up to kSetsAtOnce sets are fitted side by side, one in each lane of the vector unit, each lane
// computing what its set alone would give to the last bit: a run's days go through the fit four
// at a time, as none of them needs another's estimate.
inline constexpr int kSetsAtOnce = 4;

class TrimmedSets {
 public:
  // Copies what the fit reads of a trimmed set; at most kSetsAtOnce before estimates().
  void add(const RegressionWindows& trimmed);
  int count() const { return count_; }
  bool full() const { return count_ == kSetsAtOnce; }
  // The estimate of each set added, in the order added; the sets are then gone.
  void estimates(double (&out)[kSetsAtOnce]);

  // What estimates() does, on one path of the processor's: the portable one, or the one with
  // AVX2 where the processor has it (false and nothing done where it has not).
  void estimatesPortable(double (&out)[kSetsAtOnce]);
  bool estimatesWithAvx2(double (&out)[kSetsAtOnce]);
  // Whether this processor and system let estimates() take the AVX2 path.
  static bool avx2Available();

  // The figures of the sets, lane j holding set j: entry k of the five figures in
  // figures[f][k], priceWin(k) in prices[k].
  struct alignas(4 * sizeof(double)) Lanes {
    double lane[kSetsAtOnce];
  };
  static constexpr int kFigures = 5;

 private:
  Lanes prices_[kWindowLength - 1]{};
  Lanes figures_[kFigures][kWindowLength]{};
  int count_ = 0;
};

// trimCases, then the estimate of that one set.
double estimateNextDay(RegressionWindows& windows);

}  // namespace model
