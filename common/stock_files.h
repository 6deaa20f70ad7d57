#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr std::string_view kMarketFileName = "SPIN.ARM";
inline constexpr std::string_view kStockFileExtension = ".ARM";

// The stock files of the current directory, sorted by name: every regular file
// with a plain name ending in ".ARM", except the market file. A directory that
// cannot be read has none.
std::vector<std::string> stockFileNames();

// The ticker of a stock file name: the name without ".ARM".
std::string tickerOf(std::string_view stockFileName);

}  // namespace common
