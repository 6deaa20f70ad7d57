#pragma once

#include "predictor/lag_windows.h"

namespace predictor {

// Fits the average price of each of the nine days 0..8 on five figures of the day before it
// (time, average price, index B, index A, close: entries 1..9), after clamping the case values of
// every window but timeWin into its band of mean +- k standard deviations, and applies the fit to
// the entry-0 figures. The clamped values are written back into priceWin(0..8) and entries 1..9
// of the other four windows; timeWin, priceWin(9) and entry 0 of the independent windows are never
// changed. Returns the estimate of the next day's average price. When the five figures are
// linearly dependent over the nine days (a constant figure, two proportional ones), also where only
// rounding keeps them apart, or the fit is not finite, it returns priceWin(0) after clamping, a
// prediction of no change (0 if that is not finite either).
double estimateNextDay(RegressionWindows& windows);

}  // namespace predictor
