#include "appender/update.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <variant>

#include "appender/check.h"
#include "appender/file_set.h"
#include "appender/price_csv.h"
#include "common/numbers.h"
#include "common/stock_files.h"

namespace appender {
namespace {

constexpr char kEndOfFileByte = '\x1a';
constexpr std::string_view kNothingWritten = "; nothing was written";
// How far the close of the files' last day may move in its price file (a
// dividend's adjustment) before the new days are said not to follow the old.
constexpr double kCloseTolerance = 0.02;

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// A data file taken as one record to a line, as Dorvane and the import write
// it: the lines without their ends, the date of each, and the file's own line
// end, in which the new lines are written.
struct DataLines {
  std::string name;
  std::string text;
  std::vector<std::string_view> lines;
  std::vector<double> dates;
  std::string lineEnd = "\r\n";
  std::string problem;  // why the file cannot be updated
};

DataLines readDataLines(const std::string& name, int fields) {
  DataLines file;
  file.name = name;
  if (!common::fileExists(name)) {
    file.problem = name + ": not here";
    return file;
  }
  // Reading a FIFO would wait for a writer; a directory has no days.
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    file.problem = name + ": not a regular file";
    return file;
  }
  std::ifstream in(name, std::ios::binary);
  file.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    file.problem = name + ": cannot be read: " + std::strerror(errno);
    return file;
  }
  std::string_view text = file.text;
  text = text.substr(0, text.find(kEndOfFileByte));
  if (const std::size_t end = text.find('\n');
      end != std::string_view::npos && (end == 0 || text[end - 1] != '\r')) {
    file.lineEnd = "\n";
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> parts = lineFields(line);
    const common::NumberScan date = common::scanNumber(parts.front(), common::NumberType::Double);
    if (static_cast<int>(parts.size()) != fields || parts.front().empty() ||
        date.end != parts.front().size()) {
      file.problem = name + " line " + std::to_string(file.lines.size() + 1) +
                     " is not one record of " + std::to_string(fields) +
                     " numbers (see dorvane --check)";
      return file;
    }
    file.lines.push_back(line);
    file.dates.push_back(std::get<double>(date.value));
  }
  if (file.lines.empty()) file.problem = name + " holds no day";
  return file;
}

std::string storedText(double date) { return common::listForm(date); }

// Why a stock file is not on SPIN.ARM's days, or nothing when it is.
std::string outOfStep(const DataLines& stock, const DataLines& market) {
  if (stock.dates.back() != market.dates.back()) {
    return stock.name + " ends on " + storedText(stock.dates.back()) + ", SPIN.ARM on " +
           storedText(market.dates.back());
  }
  if (stock.dates.size() != market.dates.size()) {
    return stock.name + " holds " + plural(stock.dates.size(), "day") + ", SPIN.ARM " +
           std::to_string(market.dates.size());
  }
  const auto [at, other] =
      std::mismatch(stock.dates.begin(), stock.dates.end(), market.dates.begin());
  if (at != stock.dates.end()) {
    return stock.name + " record " + std::to_string(at - stock.dates.begin() + 1) + " is dated " +
           storedText(*at) + ", SPIN.ARM " + storedText(*other);
  }
  return {};
}

// One price file: the days after the files' last date that it can give.
struct Source {
  std::string name;
  std::string output;  // the stock file it goes to; empty for the market files
  std::vector<int> dates;
  std::map<int, double> closes;  // market files
  PriceScan scan;

  bool has(int date) const { return std::binary_search(dates.begin(), dates.end(), date); }
};

void scanSource(Source& source, int after) {
  const bool stock = !source.output.empty();
  source.scan = scanPriceFile(source.name, stock ? PriceColumns::Stock : PriceColumns::CloseOnly,
                              [&](const PriceRow& row) {
                                if (row.date <= after) return std::string();
                                std::string problem;
                                if (stock) {
                                  importedStockLine(row, problem);
                                } else {
                                  problem = marketCloseProblem(row);
                                  source.closes[row.date] = row.close;
                                }
                                if (problem.empty()) source.dates.push_back(row.date);
                                return problem;
                              });
  std::sort(source.dates.begin(), source.dates.end());
  source.dates.erase(std::unique(source.dates.begin(), source.dates.end()), source.dates.end());
}

// Lines on standard error for the faults and bad rows of the files; true when
// there are any.
bool refusedBySources(const std::vector<Source>& sources, std::vector<std::string>& errors) {
  bool refused = false;
  for (const Source& source : sources) {
    const PriceScan& scan = source.scan;
    if (!scan.fault.empty()) {
      errors.push_back(scan.fault);
      refused = true;
      continue;
    }
    for (const BadRow& row : scan.badRows) {
      errors.push_back(shownText(source.name, source.name.size()) + " line " +
                       std::to_string(row.line) + ": " + row.problem);
    }
    if (scan.badRowCount > scan.badRows.size()) {
      errors.push_back(shownText(source.name, source.name.size()) + ": " +
                       std::to_string(scan.badRowCount - scan.badRows.size()) +
                       " more rows that cannot be read");
    }
    refused = refused || scan.badRowCount > 0;
  }
  return refused;
}

// The new days: those that every source has.
std::vector<int> commonDays(const std::vector<Source>& sources) {
  std::vector<int> common = sources[0].dates;
  for (std::size_t i = 1; i < sources.size(); ++i) {
    std::vector<int> both;
    std::set_intersection(common.begin(), common.end(), sources[i].dates.begin(),
                          sources[i].dates.end(), std::back_inserter(both));
    common = std::move(both);
  }
  return common;
}

std::string withLineEnd(std::string line, const std::string& lineEnd) {
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  return line + lineEnd;
}

// The kept old lines of the file, then the new ones, into NAME.new: 0 or the
// error number.
int writeUpdated(const DataLines& file, std::size_t dropped,
                 const std::vector<std::string>& fresh) {
  NewFile out(file.name);
  for (std::size_t i = dropped; i < file.lines.size(); ++i) {
    out.write(file.lines[i]);
    out.write(file.lineEnd);
  }
  for (const std::string& line : fresh) out.write(withLineEnd(line, file.lineEnd));
  return out.finish();
}

// The new stock lines of the source's days, from a second pass over its file.
// With the line of the files' last day, when the price file still has that day.
std::vector<std::string> freshStockLines(const Source& source, const std::vector<int>& days,
                                         int lastDay, std::string& lastLine) {
  std::vector<std::pair<int, std::string>> lines;
  scanPriceFile(source.name, PriceColumns::Stock, [&](const PriceRow& row) {
    if (row.date == lastDay) {
      std::string problem;
      lastLine = importedStockLine(row, problem);
      return std::string();
    }
    if (!std::binary_search(days.begin(), days.end(), row.date)) return std::string();
    std::string problem;
    std::string line = importedStockLine(row, problem);
    if (problem.empty()) lines.emplace_back(row.date, std::move(line));
    return problem;
  });
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              lines.end());
  std::vector<std::string> texts;
  for (auto& [date, text] : lines) texts.push_back(std::move(text));
  return texts;
}

// Why the price file's close of the files' last day is not the one the stock
// file holds, or nothing: a split or dividend since the file was written
// leaves a jump between the old days and the new.
std::string changedClose(const DataLines& stock, const std::string& lastLine, const Source& source,
                         int lastDay) {
  if (lastLine.empty()) return {};
  const std::vector<std::string_view> held = lineFields(stock.lines.back());
  // The fields point into this copy, so it lives as long as they do.
  const std::string freshLine = lastLine.substr(0, lastLine.find('\r'));
  const std::vector<std::string_view> fresh = lineFields(freshLine);
  if (held.size() != 6 || fresh.size() != 6) return {};
  auto value = [](std::string_view text) {
    return std::get<double>(common::scanNumber(text, common::NumberType::Double).value);
  };
  const double was = value(held[4]);
  const double is = value(fresh[4]);
  if (std::fabs(is - was) <= kCloseTolerance * std::fabs(was)) return {};
  return stock.name + " holds a close of " + std::string(held[4]) + " for " + dateText(lastDay) +
         ", " + shownText(source.name, source.name.size()) + " " + std::string(fresh[4]) +
         ": the prices have been adjusted since (a split?), so the new days do not follow the "
         "old; dorvane --import writes the history anew";
}

ImportOutcome refusal(ImportOutcome outcome, std::string line, int status = 1) {
  outcome.errors.push_back(std::move(line));
  outcome.status = status;
  return outcome;
}

// The index and the Arms file, then a source for each stock price file, which
// goes to the stock file its name gives; a name that gives no ticker, or a
// ticker that another file gave, is an error line.
std::vector<Source> sourcesOf(const UpdateOptions& options, std::vector<std::string>& errors) {
  std::vector<Source> sources{{options.indexFile, {}, {}, {}, {}},
                              {options.armsFile, {}, {}, {}, {}}};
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
    sources.push_back({path, *ticker + std::string(common::kStockFileExtension), {}, {}, {}});
  }
  return sources;
}

// The stock files the sources update. Each must hold SPIN.ARM's days, and each
// one here that does must be among them: either would be out of step
// afterwards, and is an error line.
std::vector<std::string> stockFilesInStep(const std::vector<Source>& sources,
                                          const DataLines& market,
                                          std::vector<std::string>& errors) {
  std::vector<std::string> outputs;
  for (std::size_t s = 2; s < sources.size(); ++s) {
    const DataLines stock = readDataLines(sources[s].output, common::kStockFields);
    std::string problem = stock.problem.empty() ? outOfStep(stock, market) : stock.problem;
    if (!problem.empty()) {
      errors.push_back(problem + ", so " + sources[s].name + " cannot update it");
    }
    outputs.push_back(sources[s].output);
  }
  for (const std::string& name : common::stockFileNames()) {
    if (std::find(outputs.begin(), outputs.end(), name) != outputs.end()) continue;
    const DataLines stock = readDataLines(name, common::kStockFields);
    if (stock.problem.empty() && outOfStep(stock, market).empty()) {
      errors.push_back(name +
                       " is in step with SPIN.ARM but no price file of it is named: it "
                       "would fall out of step (name its CSV file, or move it away)");
    }
  }
  return outputs;
}

// The days of the files after the update: of the `held` days the oldest
// `dropped` go, and `written`, the latest of the new days, come in, so that
// at most `keep` stay.
struct Span {
  std::size_t held = 0;
  std::size_t keep = 0;
  std::size_t dropped = 0;
  std::vector<int> written;
};

Span spanOf(std::size_t held, const std::vector<int>& days, std::optional<int> wanted) {
  Span span;
  span.held = held;
  span.keep =
      std::min<std::size_t>(wanted ? static_cast<std::size_t>(*wanted) : held, common::kMaxRunDays);
  const std::size_t total = held + days.size();
  span.dropped = total > span.keep ? std::min(total - span.keep, held) : 0;
  // With fewer days to keep than were added, only the latest of them go in.
  const std::size_t addedKept = std::min(days.size(), span.keep);
  span.written.assign(days.end() - static_cast<std::ptrdiff_t>(addedKept), days.end());
  return span;
}

// SPIN.ARM and every stock file anew beside the old, one stock file at a time
// so that many files cost no more memory than one: empty, or the line of what
// failed. A stock whose close of the last day moved since its file was written
// adds a line to the warnings.
std::string writeNewFiles(const DataLines& market, const std::vector<Source>& sources,
                          const Span& span, int lastDay, std::vector<std::string>& warnings) {
  std::vector<std::string> marketLines;
  for (int date : span.written) {
    marketLines.push_back(
        importedMarketLine(date, sources[0].closes.at(date), sources[1].closes.at(date)));
  }
  if (const int error = writeUpdated(market, span.dropped, marketLines); error != 0) {
    return std::string(common::kMarketFileName) + std::string(kNewSuffix) + ": " +
           std::strerror(error);
  }
  for (std::size_t s = 2; s < sources.size(); ++s) {
    const DataLines stock = readDataLines(sources[s].output, common::kStockFields);
    std::string lastLine;
    const std::vector<std::string> lines =
        freshStockLines(sources[s], span.written, lastDay, lastLine);
    if (!stock.problem.empty() || !outOfStep(stock, market).empty() ||
        lines.size() != span.written.size()) {
      return sources[s].output + " or " + shownText(sources[s].name, sources[s].name.size()) +
             " changed while the update read it";
    }
    if (const int error = writeUpdated(stock, span.dropped, lines); error != 0) {
      return sources[s].output + std::string(kNewSuffix) + ": " + std::strerror(error);
    }
    if (std::string changed = changedClose(stock, lastLine, sources[s], lastDay);
        !changed.empty()) {
      warnings.push_back(std::move(changed));
    }
  }
  return {};
}

// The summary's line on the days added and dropped and on what the files hold now.
std::string updatedText(const DataLines& market, const Span& span, int lastDay,
                        std::size_t stockFiles, int backups) {
  const std::vector<int>& written = span.written;
  const std::size_t now = span.held - span.dropped + written.size();
  const int first =
      span.dropped < span.held ? dayOfStoredDate(market.dates[span.dropped]) : written.front();
  const int last = written.empty() ? lastDay : written.back();
  std::string summary = "Days added: " + std::to_string(written.size());
  if (!written.empty()) {
    summary += ", " + dateText(written.front()) + " to " + dateText(written.back());
  }
  summary += "; days dropped: " + std::to_string(span.dropped) + "; SPIN.ARM and " +
             plural(stockFiles, "stock file") + " now hold " + plural(now, "day") + ", " +
             dateText(first) + " to " + dateText(last);
  if (backups > 0) summary += "; the old files are kept as NAME.ARM.bak";
  return summary + "\n";
}

}  // namespace

ImportOutcome runUpdate(const UpdateOptions& options) {
  ImportOutcome outcome;
  std::vector<Source> sources = sourcesOf(options, outcome.errors);
  if (!outcome.errors.empty()) {
    outcome.status = 2;
    return outcome;
  }
  const DirectoryLock lock;
  if (!lock.held()) return refusal(outcome, std::string(kDirectoryBusy));
  Recovery recovery = recoverFileSet();
  for (const std::string& note : recovery.notes) outcome.summary += note + "\n";
  if (!recovery.errors.empty()) {
    outcome.errors = std::move(recovery.errors);
    return refusal(outcome, "nothing was written");
  }

  const DataLines market =
      readDataLines(std::string(common::kMarketFileName), common::kMarketFields);
  if (!market.problem.empty()) {
    return refusal(outcome, market.problem + "; dorvane --import writes the files first");
  }
  const std::vector<std::string> outputs = stockFilesInStep(sources, market, outcome.errors);
  if (!outcome.errors.empty()) return refusal(outcome, "nothing was written");

  const int lastDay = dayOfStoredDate(market.dates.back());
  for (Source& source : sources) scanSource(source, lastDay);
  if (refusedBySources(sources, outcome.errors)) return refusal(outcome, "nothing was written");
  const std::vector<int> days = commonDays(sources);
  std::vector<DaysOfFile> offered;
  for (const Source& source : sources) offered.push_back({source.name, &source.dates});
  outcome.errors = leftOutLines(offered, days, lastDay);
  const Span span = spanOf(market.lines.size(), days, options.days);
  // A file beyond the reach of a run is cut to it even without a new day.
  if (days.empty() && span.held <= span.keep) {
    outcome.summary += "Days added: 0; no price file has a day after " + dateText(lastDay) +
                       " that every other one has\n";
    return outcome;
  }

  std::vector<std::string> names{std::string(common::kMarketFileName)};
  names.insert(names.end(), outputs.begin(), outputs.end());
  if (std::string failure = writeNewFiles(market, sources, span, lastDay, outcome.errors);
      !failure.empty()) {
    discardNewFiles(names);
    return refusal(outcome, std::move(failure) + std::string(kNothingWritten));
  }
  Replacement replacement = replaceFileSet(names, options.replaceStep);
  if (!replacement.replaced) {
    outcome.errors.insert(outcome.errors.end(), replacement.errors.begin(),
                          replacement.errors.end());
    outcome.status = 1;
    return outcome;
  }
  outcome.summary += updatedText(market, span, lastDay, outputs.size(), replacement.backups);
  return outcome;
}

}  // namespace appender
