#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr std::string_view kMarketFileName = "SPIN.ARM";
inline constexpr std::string_view kStockFileExtension = ".ARM";
// The days a prediction run reads at most; later records are never reached.
inline constexpr int kMaxRunDays = 560;
// The numbers of one record of the market file and of a stock file.
inline constexpr int kMarketFields = 3;
inline constexpr int kStockFields = 6;

// The stock files of the current directory, sorted by name: every regular file
// with a plain name ending in ".ARM", except the market file. A directory that
// cannot be read has none.
std::vector<std::string> stockFileNames();

// The ticker of a stock file name: the name without ".ARM".
std::string tickerOf(std::string_view stockFileName);

}  // namespace common
