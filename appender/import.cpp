#include "appender/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "appender/file_set.h"
#include "appender/price_csv.h"
#include "common/ascii.h"
#include "common/numbers.h"
#include "common/parallel.h"
#include "common/stock_files.h"
#include "common/textfiles.h"
#include "platform/write_all.h"

namespace appender {
namespace {

// The stock line as Dorvane writes it: date, four prices and the volume.
constexpr std::string_view kDateTemplate = common::kStockDateTemplate;
constexpr std::string_view kPriceTemplate = common::kStockPriceTemplate;
constexpr std::string_view kVolumeTemplate = common::kStockVolumeTemplate;
constexpr std::size_t kFieldWidth = kPriceTemplate.size();
constexpr double kLargestHundreds = 999999999;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kStockLineLength = common::kStockLineColumns + kLineEnd.size();

// Bad rows named one by one per file before the rest are only counted.
constexpr std::size_t kBadRowsShown = 10;
// Also the limit up to which runImport lists the stock files left out by name instead of by
// number.
constexpr std::size_t kDroppedDatesShown = 5;

// Drops the century: 20240315 becomes 240315. Six digits stay below 2^24, so the later cast to
// float keeps the date exact.
int yymmdd(int date) { return date % 1000000; }

std::string valueText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// A stock file line for the row, or why the row does not fit one. Prices are
// held in double precision, as Dorvane holds what is typed.
struct StockLine {
  // Complete only when problem is empty; a row refused halfway leaves the fields formed so far.
  std::string text;
  std::string problem;
};

StockLine stockLine(const PriceRow& row) {
  const double scale = row.adjClose ? *row.adjClose / row.close : 1.0;
  struct Price {
    std::string_view name;
    double value;
  };
  const Price prices[] = {{"Open", row.open * scale},
                          {"High", row.high * scale},
                          {"Low", row.low * scale},
                          {"Close", row.close * scale}};
  StockLine line;
  line.text = common::formatTemplate(kDateTemplate, {static_cast<float>(yymmdd(row.date))});
  for (const Price& price : prices) {
    const std::string field = common::formatTemplate(kPriceTemplate, {price.value});
    if (field.size() != kFieldWidth || field.find('%') != std::string::npos) {
      line.problem = std::string(price.name) + " " + valueText(price.value) +
                     " does not fit the stock line (99999.999 at most)";
      return line;
    }
    if (field.ends_with(" 0.000")) {
      line.problem = std::string(price.name) + " " + valueText(price.value) +
                     " does not fit the stock line (0.0005 at least)";
      return line;
    }
    line.text += field;
  }
  const double hundreds = std::round(row.volume / 100);
  if (hundreds > kLargestHundreds) {
    line.problem = "Volume " + valueText(row.volume) +
                   " does not fit the stock line (99999999949 shares at most)";
    return line;
  }
  line.text += common::formatTemplate(kVolumeTemplate, {hundreds});
  line.text += kLineEnd;
  if (line.text.size() != kStockLineLength) line.problem = "does not fit the stock line";
  return line;
}

// The market line in the list form, the figures in single precision as in the
// sample data: seven digits are more than an index close is quoted with.
std::string marketLine(int date, double indexClose, double armsClose) {
  return common::listForm(static_cast<float>(yymmdd(date))) + "," +
         common::listForm(static_cast<float>(indexClose)) + "," +
         common::listForm(static_cast<float>(armsClose)) + std::string(kLineEnd);
}

// One input file on its way to an output file: the days it can give.
struct Source {
  std::string name;    // the input file as given
  std::string output;  // the file it becomes
  bool stock = false;
  PriceScan scan;
  // The dates of the rows that can be written, oldest first; files with the
  // same dates share one list.
  std::shared_ptr<const std::vector<int>> dayList;
  std::vector<double> closes;  // market files: the close of each date

  const std::vector<int>& dates() const { return *dayList; }
  bool has(int date) const { return std::binary_search(dates().begin(), dates().end(), date); }
  PriceColumns columns() const { return stock ? PriceColumns::Stock : PriceColumns::CloseOnly; }
};

Source sourceOf(const std::string& name, const std::string& output, bool stock) {
  Source source;
  source.name = name;
  source.output = output;
  source.stock = stock;
  return source;
}

std::string errorText(int error) { return std::strerror(error); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string badRowText(const Source& source, const BadRow& row) {
  return shownText(source.name, source.name.size()) + " line " + std::to_string(row.line) + ": " +
         row.problem;
}

// The bad rows of a file as lines for standard error, the first few by name.
void reportBadRows(const Source& source, std::vector<std::string>& lines) {
  const PriceScan& scan = source.scan;
  for (std::size_t i = 0; i < scan.badRows.size() && i < kBadRowsShown; ++i) {
    lines.push_back(badRowText(source, scan.badRows[i]));
  }
  if (scan.badRowCount > kBadRowsShown) {
    lines.push_back(shownText(source.name, source.name.size()) + ": " +
                    std::to_string(scan.badRowCount - kBadRowsShown) +
                    " more rows that cannot be read");
  }
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// Why a close cannot stand in the market file: its single precision holds
// neither an infinite value nor one that would read back as 0.
std::string marketProblem(const PriceRow& row) {
  const float close = static_cast<float>(row.close);
  if (!std::isfinite(close)) {
    return "Close " + valueText(row.close) + " does not fit SPIN.ARM (3.4E+38 at most)";
  }
  if (close < std::numeric_limits<float>::min()) {
    return "Close " + valueText(row.close) + " does not fit SPIN.ARM (1.2E-38 at least)";
  }
  return {};
}

// The lists of dates of the files read so far. The files of one data site
// mostly have the same days, so that the import's memory does not grow with
// the number of files; reading threads share it.
class DayLists {
 public:
  std::shared_ptr<const std::vector<int>> shared(std::vector<int> dates) {
    std::size_t key = dates.size();
    for (int date : dates) key = key * 31 + static_cast<std::size_t>(date);
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<const std::vector<int>>>& same = lists_[key];
    for (const auto& list : same) {
      if (*list == dates) return list;
    }
    return same.emplace_back(std::make_shared<const std::vector<int>>(std::move(dates)));
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<const std::vector<int>>>> lists_;
};

// The first pass over a file: the days whose rows can be written (and for the
// market files their closes); a row that does not fit its line is a bad row.
void scanSource(Source& source, DayLists& dayLists) {
  std::vector<std::pair<int, double>> days;
  source.scan = scanPriceFile(source.name, source.columns(), [&](const PriceRow& row) {
    std::string problem = source.stock ? stockLine(row).problem : marketProblem(row);
    if (problem.empty()) days.emplace_back(row.date, row.close);
    return problem;
  });
  std::sort(days.begin(), days.end());
  std::vector<int> dates;
  dates.reserve(days.size());
  for (const auto& [date, close] : days) dates.push_back(date);
  source.dayList = dayLists.shared(std::move(dates));
  if (!source.stock) {
    source.closes.reserve(days.size());
    for (const auto& [date, close] : days) source.closes.push_back(close);
  }
}

// The sources of the options, SPIN.ARM's two first; a name that gives no
// ticker, or one that another file gives, is an error.
std::vector<Source> sourcesOf(const ImportOptions& options, std::vector<std::string>& errors) {
  std::vector<Source> sources;
  sources.push_back(sourceOf(options.indexFile, std::string(common::kMarketFileName), false));
  sources.push_back(sourceOf(options.armsFile, std::string(common::kMarketFileName), false));
  std::map<std::string, std::string> fileOfTicker;
  for (const std::string& path : options.stockFiles) {
    const std::string shown = shownText(path, path.size());
    const std::optional<std::string> ticker = tickerOfPriceFile(path);
    if (!ticker) {
      errors.push_back(shown + ": its name gives no ticker that a stock file can be named by");
      continue;
    }
    const auto [first, fresh] = fileOfTicker.emplace(*ticker, path);
    if (!fresh) {
      errors.push_back(shown + ": the ticker " + *ticker + " is " +
                       shownText(first->second, first->second.size()) + "'s too");
      continue;
    }
    sources.push_back(sourceOf(path, common::stockFileOf(*ticker), true));
  }
  return sources;
}

// The faults and bad rows of the files: true when they refuse the import;
// skipped rows are described in `skipped` instead.
bool refusedBySources(const std::vector<Source>& sources, const ImportOptions& options,
                      std::vector<std::string>& errors, std::vector<std::string>& skipped) {
  bool refused = false;
  for (const Source& source : sources) {
    const PriceScan& scan = source.scan;
    if (!scan.fault.empty()) {
      errors.push_back(scan.fault);
      refused = true;
    } else if (scan.badRowCount == 0) {
      continue;
    } else if (options.skipBadRows) {
      skipped.push_back(shownText(source.name, source.name.size()) + ": skipped " +
                        plural(scan.badRowCount, "bad row") + ", the first on line " +
                        std::to_string(scan.badRows.front().line) + ": " +
                        scan.badRows.front().problem);
    } else {
      reportBadRows(source, errors);
      refused = true;
    }
  }
  return refused;
}

// The latest `days` days that every source has, oldest first.
std::vector<int> commonDays(const std::vector<Source>& sources, int days) {
  std::vector<int> common = sources[0].dates();
  for (std::size_t i = 1; i < sources.size(); ++i) {
    std::vector<int> both;
    std::set_intersection(common.begin(), common.end(), sources[i].dates().begin(),
                          sources[i].dates().end(), std::back_inserter(both));
    common = std::move(both);
  }
  if (common.size() > static_cast<std::size_t>(days)) {
    common.erase(common.begin(), common.end() - days);
  }
  return common;
}

// SPIN.ARM.new from the closes of the two market sources: 0 or the error number.
int writeMarketFile(const Source& index, const Source& arms, const std::vector<int>& days) {
  NewFile file{std::string(common::kMarketFileName)};
  auto closeOf = [](const Source& source, int date) {
    const std::vector<int>& dates = source.dates();
    const auto at = std::lower_bound(dates.begin(), dates.end(), date);
    return source.closes[static_cast<std::size_t>(at - dates.begin())];
  };
  for (int date : days) file.write(marketLine(date, closeOf(index, date), closeOf(arms, date)));
  return file.finish();
}

// The second pass over a stock file, from its rows to TICKER.ARM.new, the
// written days only; empty, or why the file cannot be written.
std::string writeStockFile(const Source& source, const std::vector<int>& days) {
  std::vector<std::pair<int, std::string>> lines;
  lines.reserve(days.size());
  const PriceScan scan = scanPriceFile(source.name, source.columns(), [&](const PriceRow& row) {
    if (!std::binary_search(days.begin(), days.end(), row.date)) return std::string();
    StockLine line = stockLine(row);
    if (line.problem.empty()) lines.emplace_back(row.date, std::move(line.text));
    return line.problem;
  });
  std::sort(lines.begin(), lines.end());
  if (!scan.fault.empty() || lines.size() != days.size()) {
    return shownText(source.name, source.name.size()) +
           ": changed while it was imported; nothing was replaced";
  }
  NewFile file(source.output);
  for (const auto& [date, text] : lines) file.write(text);
  if (const int error = file.finish(); error != 0) {
    return file.newName() + ": " + errorText(error) + "; nothing was replaced";
  }
  return {};
}

// Every new file beside its old one, the stock files one at a time per core:
// empty, or what failed (and then no new file is left).
std::vector<std::string> writeNewFiles(const std::vector<Source>& sources,
                                       const std::vector<int>& days,
                                       const std::vector<std::string>& outputs) {
  std::vector<std::string> failures(sources.size());
  if (const int error = writeMarketFile(sources[0], sources[1], days); error != 0) {
    failures[0] = std::string(common::kMarketFileName) + std::string(kNewSuffix) + ": " +
                  errorText(error) + "; nothing was replaced";
  }
  common::forEachInParallel(sources.size() - 2, 0, [&](std::size_t s) {
    failures[s + 2] = writeStockFile(sources[s + 2], days);
  });
  std::vector<std::string> errors;
  for (std::string& failure : failures) {
    if (!failure.empty()) errors.push_back(std::move(failure));
  }
  if (!errors.empty()) discardNewFiles(outputs);
  return errors;
}

// The summary's lines on the days and files written.
std::string writtenText(const std::vector<int>& days, const ImportOptions& options,
                        const std::vector<std::string>& outputs, int backups) {
  std::string summary = "Days written: " + std::to_string(days.size()) + ", " +
                        dateText(days.front()) + " to " + dateText(days.back());
  if (days.size() < static_cast<std::size_t>(options.days)) {
    summary += " (all the days that every file has)";
  }
  summary += "\nFiles written: SPIN.ARM and " + plural(outputs.size() - 1, "stock file");
  if (outputs.size() <= 7) {
    summary += " (" + joined({outputs.begin() + 1, outputs.end()}, ", ") + ")";
  }
  if (backups > 0) summary += "; the old files are kept as NAME.ARM.bak";
  return summary + "\n";
}

// The summary's line on the days of the written span, or after it, that some
// file has and another lacks.
std::string droppedText(const std::vector<Source>& sources, const std::vector<int>& days) {
  std::vector<int> lacked;
  for (const Source& source : sources) {
    const std::vector<int>& dates = source.dates();
    auto from = std::lower_bound(dates.begin(), dates.end(), days.front());
    std::set_difference(from, dates.end(), days.begin(), days.end(), std::back_inserter(lacked));
  }
  std::sort(lacked.begin(), lacked.end());
  lacked.erase(std::unique(lacked.begin(), lacked.end()), lacked.end());
  std::vector<std::string> dropped;
  for (std::size_t d = 0; d < lacked.size() && d < kDroppedDatesShown; ++d) {
    std::vector<std::string> lacking;
    for (const Source& source : sources) {
      if (!source.has(lacked[d])) lacking.push_back(shownText(source.name, source.name.size()));
    }
    dropped.push_back(
        dateText(lacked[d]) + " not in " +
        (lacking.size() <= 2 ? joined(lacking, " and ") : plural(lacking.size(), "file")));
  }
  std::string summary = "Days dropped because a file lacked them: " + std::to_string(lacked.size());
  if (!lacked.empty()) {
    summary += " (" + joined(dropped, ", ") + (lacked.size() > dropped.size() ? ", ..." : "") + ")";
  }
  return summary + "\n";
}

// The summary's line on the stock files left as they were, which now hold
// other days than the new SPIN.ARM.
std::string othersText(const std::vector<std::string>& outputs) {
  std::vector<std::string> others;
  for (const std::string& name : common::stockFileNames()) {
    if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) others.push_back(name);
  }
  if (others.empty()) return {};
  return "Not imported, so not on the new days of SPIN.ARM: " +
         (others.size() <= kDroppedDatesShown ? joined(others, ", ")
                                              : plural(others.size(), "stock file")) +
         " (see dorvane --check)\n";
}

// Ends the import with the status; the errors say why.
ImportOutcome& failed(ImportOutcome& outcome, int status, std::string last = {}) {
  if (!last.empty()) outcome.errors.push_back(std::move(last));
  outcome.status = status;
  return outcome;
}

// What a run killed before its end left, made one set again first: false
// (with the errors) when that cannot be done.
bool recovered(ImportOutcome& outcome) {
  Recovery recovery = recoverFileSet();
  for (const std::string& note : recovery.notes) outcome.summary += note + "\n";
  outcome.errors = std::move(recovery.errors);
  return outcome.errors.empty();
}

}  // namespace

std::vector<std::string> leftOutLines(const std::vector<DaysOfFile>& files,
                                      const std::vector<int>& days, int after) {
  std::vector<int> offered;
  for (const DaysOfFile& file : files) {
    offered.insert(offered.end(), std::upper_bound(file.dates->begin(), file.dates->end(), after),
                   file.dates->end());
  }
  std::sort(offered.begin(), offered.end());
  offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  std::vector<int> left;
  std::set_difference(offered.begin(), offered.end(), days.begin(), days.end(),
                      std::back_inserter(left));
  std::vector<std::string> lines;
  for (const DaysOfFile& file : files) {
    std::vector<std::string> lacked;
    std::size_t count = 0;
    for (int date : left) {
      if (std::binary_search(file.dates->begin(), file.dates->end(), date)) continue;
      if (++count <= kDroppedDatesShown) lacked.push_back(dateText(date));
    }
    if (count == 0) continue;
    lines.push_back(shownText(file.name, file.name.size()) + " has no row for " +
                    joined(lacked, ", ") + (count > lacked.size() ? ", ..." : "") + ": " +
                    (count == 1 ? "that day is" : "those days are") + " left out of every file");
  }
  return lines;
}

std::string importedStockLine(const PriceRow& row, std::string& problem) {
  StockLine line = stockLine(row);
  problem = std::move(line.problem);
  return problem.empty() ? std::move(line.text) : std::string();
}

std::string importedMarketLine(int date, double indexClose, double armsClose) {
  return marketLine(date, indexClose, armsClose);
}

std::string marketCloseProblem(const PriceRow& row) { return marketProblem(row); }

std::optional<std::string> tickerOfPriceFile(const std::string& path) {
  const std::string stem = common::upperCase(std::filesystem::path(path).stem().string());
  const std::string fileName = common::stockFileOf(stem);
  if (stem.empty() || !common::isPlainFileName(fileName) || fileName == common::kMarketFileName) {
    return std::nullopt;
  }
  return stem;
}

ImportOutcome runImport(const ImportOptions& options) {
  ImportOutcome outcome;
  const DirectoryLock lock;
  if (!lock.held()) return failed(outcome, 1, std::string(kDirectoryBusy));
  std::vector<Source> sources = sourcesOf(options, outcome.errors);
  if (!outcome.errors.empty()) return failed(outcome, 2);
  if (!recovered(outcome)) return failed(outcome, 1, "nothing was written");

  // Each file is read on its own; many files share the cores.
  DayLists dayLists;
  common::forEachInParallel(sources.size(), 0,
                            [&](std::size_t i) { scanSource(sources[i], dayLists); });
  std::vector<std::string> skipped;
  if (refusedBySources(sources, options, outcome.errors, skipped)) {
    return failed(outcome, 1, "nothing was written");
  }
  const std::vector<int> days = commonDays(sources, options.days);
  if (days.empty()) {
    return failed(outcome, 1, "no trading day is in every file; nothing was written");
  }

  std::vector<std::string> outputs;
  for (std::size_t i = 1; i < sources.size(); ++i) outputs.push_back(sources[i].output);
  outcome.errors = writeNewFiles(sources, days, outputs);
  if (!outcome.errors.empty()) return failed(outcome, 1);
  if (options.beforeReplace) options.beforeReplace();
  Replacement replacement = replaceFileSet(outputs, options.replaceStep);
  if (!replacement.replaced) {
    outcome.errors = std::move(replacement.errors);
    return failed(outcome, 1);
  }
  outcome.summary += writtenText(days, options, outputs, replacement.backups);
  outcome.summary += droppedText(sources, days);
  // The newest days that a file lacks: a daily job mails standard error.
  std::vector<DaysOfFile> offered;
  for (const Source& source : sources) offered.push_back({source.name, &source.dates()});
  outcome.errors = leftOutLines(offered, days, days.back());
  for (const std::string& line : skipped) outcome.summary += line + "\n";
  outcome.summary += othersText(outputs);
  return outcome;
}

}  // namespace appender
