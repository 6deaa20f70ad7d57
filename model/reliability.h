#pragma once

#include <span>

#include "model/lag_windows.h"

namespace model {

struct SetRating {
  float tStat;  // t of the correlation, always within sqrt(0.002f)..5.405f
  float psee;   // standard error of the estimate in percent of the mean price, always above 0
};

// Rates the nine pairs (E(k), H(k + 1)), k = 0..8: each actual average price with the prediction
// made for it the day before. A set in which the actual prices or the predictions are all equal
// has no correlation and gets the floor of tStat; a squared correlation of exactly 1 gets the cap.
// Constant predictions leave the whole spread of the actual prices as error. When the residual
// variance is not positive or the percentage cannot be formed, psee is 0.000001f.
SetRating rateSet(const History& actualPrices, const Window& predictions);

// rateSet for the sets of four consecutive days at once, one in each lane of a vector of four
// doubles, each lane computing what rateSet gives its set, to the bit. `actual` holds the last
// day's actual prices, latest first (its History: 12 values are read); `predicted` the predictions
// of the four days and the nine before them, latest first (13 values). Set j, of day j of the four,
// pairs actual[3 - j + k] with predicted[4 - j + k], k = 0..8, as E and H of its own day.
void rateFourSets(const double* actual, const double* predicted, SetRating (&ratings)[4]);

// One interval t_(i-1) < x <= tHigh of the t table (Student's t, 7 degrees of freedom), where the
// probability is the straight line (x * a + b) / c + d through the interval's end points.
struct TInterval {
  float tHigh;
  float a;
  float b;
  float c;
  float d;
};
std::span<const TInterval> tIntervals();

// The two-tailed probability Los of a t statistic: 0.9 up to 0.13, interpolated in the table up to
// 5.405, and 0.001 above it.
float tToP(float x);

}  // namespace model
