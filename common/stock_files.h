#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The market file, which both programs find in the current directory.
inline constexpr std::string_view kMarketFile = "SPIN.ARM";
// A stock file is its ticker followed by this.
inline constexpr std::string_view kStockFileEnd = ".ARM";

// True when the name, followed through symbolic links, is there. A name that
// cannot be looked at for another reason counts as there, so that opening it
// reports the real error.
bool fileExists(const std::string& name);
// True when both names are there and are one file: a symbolic or a hard link.
bool sameFile(const std::string& a, const std::string& b);

// The tickers whose stock files are in the current directory, sorted: every
// NAME.ARM but the market file whose NAME a ticker typed in any case opens.
std::vector<std::string> stockTickersHere();

// "No stock file XYZ.ARM here; the files here are CC, FMC, ..." naming as many
// of the tickers as fit into maxLength characters.
std::string noStockFileMessage(std::string_view fileName, const std::vector<std::string>& tickers,
                               std::size_t maxLength);

}  // namespace common
