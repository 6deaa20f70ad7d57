#pragma once

#include "model/lag_windows.h"

namespace model {

// Fits the average price of each of the nine days 0..8 on five figures of the day before it
// (time, average price, index B, index A, close: entries 1..9), after clamping the case values of
// every window but timeWin into its band of mean +- k standard deviations, and applies the fit to
// the entry-0 figures. The clamped values are written back into priceWin(0..8) and entries 1..9
// of the other four windows; timeWin, priceWin(9) and entry 0 of the independent windows are never
// changed; a window whose nine case values are equal up to rounding is left as it is. Returns the
// estimate of the next day's average price, the cofactor solution however small det(S) is. Only
// where it cannot be computed, that is where det(S) is exactly 0, the five figures and a constant
// are exactly linearly dependent over the nine days (a figure that stands still, two equal ones)
// or the estimate is not finite, it returns priceWin(0) after clamping, a prediction of no change
// (0 if that is not finite either).
double estimateNextDay(RegressionWindows& windows);

}  // namespace model
