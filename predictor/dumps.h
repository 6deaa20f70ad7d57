#pragma once

#include <array>
#include <string_view>

#include "common/textfiles.h"
#include "model/lag_windows.h"

namespace predictor {

inline constexpr int kLastSetDumpChannel = 2;
inline constexpr int kRegressionDumpChannel = 6;
inline constexpr std::string_view kRegressionDumpFile = "V6C9.DAT";
inline constexpr std::string_view kLastSetDumpFile = "V2C9.DAT";
// The files a run that reaches the end of its data writes besides its own.
inline constexpr std::array<std::string_view, 2> kDumpFiles = {kRegressionDumpFile,
                                                               kLastSetDumpFile};

// Writes the nine cases of the last fit to V6C9.DAT; the file stays open
// until the run closes all files.
void dumpRegressionSet(const model::RegressionWindows& windows, common::Files& files);
// Writes the nine (actual, predicted) pairs E(k), H(k+1) to V2C9.DAT, left open.
void dumpLastSet(const model::History& actualPrices, const model::Window& predictions,
                 common::Files& files);

}  // namespace predictor
