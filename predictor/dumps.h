#pragma once

#include "predictor/windows.h"

namespace predictor {

inline constexpr int kLastSetDumpChannel = 2;
inline constexpr int kRegressionDumpChannel = 6;

// Writes the nine cases of the last fit to V6C9.DAT; the file stays open
// until the run closes all files.
void dumpRegressionSet(const Window& priceWin, const Window& timeWin, const Window& lagPriceWin,
                       const Window& indexBWin, const Window& indexAWin, const Window& closeWin);
// Writes the nine (actual, predicted) pairs E(k), H(k+1) to V2C9.DAT, left open.
void dumpLastSet(const History& e, const Window& h);

}  // namespace predictor
