#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appender/price_csv.h"

namespace appender {

// Days written when --days is not given: a run reads at most 560, so 60 days
// can be appended by hand before the latest falls beyond a run's reach.
inline constexpr int kDefaultImportDays = 500;
inline constexpr int kMaxImportDays = 10000;

struct ImportOptions {
  std::string indexFile;                // daily closes of the market index
  std::string armsFile;                 // daily closes of the Arms index
  std::vector<std::string> stockFiles;  // one daily price file per stock
  int days = kDefaultImportDays;
  bool skipBadRows = false;  // drop rows that cannot be read instead of refusing the import
  // Called once every new file is complete beside its old one, just before
  // the first is renamed over it; a test ends the process here.
  std::function<void()> beforeReplace;
  // Called as replaceFileSet's step: with 0 once the journal is written and
  // with k after the k-th rename.
  std::function<void(std::size_t)> replaceStep;
};

struct ImportOutcome {
  int status = 0;                   // 0 written, 1 refused or failed, 2 a bad argument
  std::string summary;              // what was written, for standard output
  std::vector<std::string> errors;  // one line each, for standard error
};

// Writes SPIN.ARM and one TICKER.ARM per stock file in the current directory,
// on the trading days common to all files (the latest options.days of them,
// oldest first). Writes nothing when a file or a row cannot be read (unless
// rows are skipped); an old file is kept as NAME.ARM.bak. The files are
// replaced as one set (see replaceFileSet), after a replacement that a kill
// interrupted is completed; one import at a time works in a directory.
ImportOutcome runImport(const ImportOptions& options);

// The lines the import writes, ended by CR LF, for the update to write the
// same: a stock line of the row (empty, and `problem` set, when the row does
// not fit one), a market line of the day's two closes, and why a close cannot
// stand in the market file (empty when it can).
std::string importedStockLine(const PriceRow& row, std::string& problem);
std::string importedMarketLine(int date, double indexClose, double armsClose);
std::string marketCloseProblem(const PriceRow& row);

// The days of one price file, oldest first.
struct DaysOfFile {
  std::string name;
  const std::vector<int>* dates;
};
// The days after `after` that some file has and `days` lacks, for standard
// error: for each file that lacks some of them a line that names it and them.
std::vector<std::string> leftOutLines(const std::vector<DaysOfFile>& files,
                                      const std::vector<int>& days, int after);

// The ticker of a stock price file: its base name without the extension, in
// capitals ("data/fmc.csv" is FMC); nullopt when that cannot be a ticker.
std::optional<std::string> tickerOfPriceFile(const std::string& path);

}  // namespace appender
