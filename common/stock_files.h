#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr std::string_view kMarketFileName = "SPIN.ARM";
inline constexpr std::string_view kStockFileExtension = ".ARM";
// A prediction run of TICKER writes its results to TICKER.DAT.
inline constexpr std::string_view kResultFileExtension = ".DAT";
// The days a prediction run reads at most; later records are never reached.
inline constexpr int kMaxRunDays = 560;
// The numbers of one record of the market file and of a stock file.
inline constexpr int kMarketFields = 3;
inline constexpr int kStockFields = 6;
// The columns of a stock file line, 56 in all: the date, four prices and the
// volume in hundreds of shares, each right-aligned after at least one blank.
// Prices below 1000 and volumes below ten million come out as in the layout
// of three blanks before "###.###" and "#######".
inline constexpr std::string_view kStockDateTemplate = "######";
inline constexpr std::string_view kStockPriceTemplate = " #####.###";
inline constexpr std::string_view kStockVolumeTemplate = " #########";
inline constexpr std::size_t kStockLineColumns = 56;

// What a file of more records than a run reads is told: "holds 561 days; a
// run reads the first 560 (...)", the way out named.
std::string beyondRunText(int records);

// The stock files of the current directory, sorted by name: every regular file
// with a plain name ending in ".ARM", except the market file. A directory that
// cannot be read has none.
std::vector<std::string> stockFileNames();

// The ticker of a stock file name: the name without ".ARM".
std::string tickerOf(std::string_view stockFileName);
// TICKER.ARM and TICKER.DAT, the files of a ticker as typed.
std::string stockFileOf(std::string_view ticker);
std::string resultFileOf(std::string_view ticker);

// True when the name, followed through symbolic links, is there. A name that
// cannot be looked at for another reason counts as there, so that opening it
// reports the real error.
bool fileExists(const std::string& name);

// The market file and every stock file of the current directory, as files
// rather than names: what a program writes must not be one of them under
// another name, through a symbolic or a hard link. Taken once, when made.
class InputFiles {
 public:
  InputFiles();
  // The input that the file `name` (followed through symbolic links) is, the
  // market file named first; empty when it is none of them or is not there.
  std::string sameFileAs(const std::string& name) const;

 private:
  std::map<std::pair<dev_t, ino_t>, std::string> files_;
};

// The tickers whose stock files are in the current directory, sorted: those
// of stockFileNames() that a ticker typed in any case opens.
std::vector<std::string> stockTickersHere();

// "No stock file XYZ.ARM here; the files here are CC, FMC, ..." naming as many
// of the tickers as fit into maxLength characters.
std::string noStockFileMessage(std::string_view fileName, const std::vector<std::string>& tickers,
                               std::size_t maxLength);

}  // namespace common
