#include "appender/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "appender/price_csv.h"
#include "common/numbers.h"
#include "common/parallel.h"
#include "common/stock_files.h"
#include "common/textfiles.h"

namespace appender {
namespace {

// The stock line as Dorvane writes it: date, four prices and the volume.
constexpr std::string_view kDateTemplate = "######";
constexpr std::string_view kPriceTemplate = "   ###.###";
constexpr std::string_view kVolumeTemplate = "   #######";
constexpr std::size_t kFieldWidth = kPriceTemplate.size();
constexpr double kLargestHundreds = 9999999;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kStockLineLength = 56 + kLineEnd.size();

constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kBackupSuffix = ".bak";
// Bad rows named one by one per file before the rest are only counted.
constexpr std::size_t kBadRowsShown = 10;
constexpr std::size_t kDroppedDatesShown = 5;

int yymmdd(int date) { return date % 1000000; }

std::string valueText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A stock file line for the row, or why the row does not fit one. Prices are
// held in single precision, as Dorvane holds what is typed.
struct StockLine {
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
    const std::string field =
        common::formatTemplate(kPriceTemplate, {static_cast<float>(price.value)});
    if (field.size() != kFieldWidth || field.find('%') != std::string::npos) {
      line.problem = std::string(price.name) + " " + valueText(price.value) +
                     " does not fit the stock line (999.999 at most)";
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
                   " does not fit the stock line (999999949 shares at most)";
    return line;
  }
  line.text += common::formatTemplate(kVolumeTemplate, {static_cast<float>(hundreds)});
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

// One input file on its way to an output file: its rows by date.
struct Source {
  std::string name;    // the input file as given
  std::string output;  // the file it becomes
  bool stock = false;
  PriceFile file;
  std::vector<int> dates;      // of the rows that can be written, oldest first
  std::vector<double> closes;  // market files: the close of each date
  std::string lines;           // stock files: the line of each date, one after the other

  bool has(int date) const { return std::binary_search(dates.begin(), dates.end(), date); }
};

Source sourceOf(const std::string& name, const std::string& output, bool stock) {
  Source source;
  source.name = name;
  source.output = output;
  source.stock = stock;
  return source;
}

std::string errorText(int error) { return std::strerror(error); }

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the text to a fresh file of that name; returns 0 or the error number.
int writeNewFile(const std::string& name, const std::string& text) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return errno;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = writeAll(fd, text) ? 0 : errno;
  // On the disk before any old file gives way to it.
  if (error == 0 && ::fdatasync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Keeps the old file as NAME.bak: a second name for it, or a copy where the
// file system has no second names.
int keepBackup(const std::string& name) {
  const std::string backup = name + std::string(kBackupSuffix);
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
  if (::link(name.c_str(), backup.c_str()) == 0) return 0;
  if (errno == ENOENT) return 0;
  std::error_code error;
  std::filesystem::copy_file(name, backup, error);
  return error.value();
}

bool exists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// The files that the new files replace, each written beside its old one
// first: either every file is replaced or, up to the renames, none.
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  const ImportOptions& options, ImportOutcome& outcome, int& backups) {
  std::vector<int> errors(files.size(), 0);
  common::forEachInParallel(files.size(), 0, [&](std::size_t i) {
    errors[i] = writeNewFile(files[i].first + std::string(kNewSuffix), files[i].second);
  });
  const auto failed = std::find_if(errors.begin(), errors.end(), [](int e) { return e != 0; });
  if (failed != errors.end()) {
    const std::string& name = files[static_cast<std::size_t>(failed - errors.begin())].first;
    outcome.errors.push_back(name + std::string(kNewSuffix) + ": " + errorText(*failed) +
                             "; nothing was replaced");
    for (const auto& file : files) ::unlink((file.first + std::string(kNewSuffix)).c_str());
    return false;
  }
  if (options.beforeReplace) options.beforeReplace();
  bool allReplaced = true;
  for (const auto& [name, text] : files) {
    const std::string fresh = name + std::string(kNewSuffix);
    int error = 0;
    if (exists(name)) {
      error = keepBackup(name);
      if (error == 0) ++backups;
    }
    if (error == 0 && ::rename(fresh.c_str(), name.c_str()) != 0) error = errno;
    if (error != 0) {
      outcome.errors.push_back(name + ": " + errorText(error) + "; its new text stays in " + fresh);
      allReplaced = false;
    }
  }
  // The renames themselves reach the disk with the directory.
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return allReplaced;
}

std::string badRowText(const Source& source, const BadRow& row) {
  return source.name + " line " + std::to_string(row.line) + ": " + row.problem;
}

// The bad rows of a file as lines for standard error, the first few by name.
void reportBadRows(const Source& source, std::vector<std::string>& lines) {
  const std::vector<BadRow>& bad = source.file.badRows;
  for (std::size_t i = 0; i < bad.size() && i < kBadRowsShown; ++i) {
    lines.push_back(badRowText(source, bad[i]));
  }
  if (bad.size() > kBadRowsShown) {
    lines.push_back(source.name + ": " + std::to_string(bad.size() - kBadRowsShown) +
                    " more rows that cannot be read");
  }
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// Reads the source's file and forms its lines; a row that does not fit the
// stock line joins the file's bad rows.
void prepareSource(Source& source) {
  source.file =
      readPriceFile(source.name, source.stock ? PriceColumns::Stock : PriceColumns::CloseOnly);
  if (!source.file.fault.empty()) return;
  for (const PriceRow& row : source.file.rows) {
    if (!source.stock) {
      source.dates.push_back(row.date);
      source.closes.push_back(row.close);
      continue;
    }
    const StockLine line = stockLine(row);
    if (!line.problem.empty()) {
      source.file.badRows.push_back({row.line, line.problem});
      continue;
    }
    source.dates.push_back(row.date);
    source.lines += line.text;
  }
  // Rows found bad at their line layout come last; report all in the file's order.
  std::stable_sort(source.file.badRows.begin(), source.file.badRows.end(),
                   [](const BadRow& a, const BadRow& b) { return a.line < b.line; });
}

}  // namespace

std::optional<std::string> tickerOfPriceFile(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  for (char& ch : stem) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const std::string fileName = stem + std::string(common::kStockFileExtension);
  if (stem.empty() || !common::isPlainFileName(fileName) || fileName == common::kMarketFileName) {
    return std::nullopt;
  }
  return stem;
}

ImportOutcome runImport(const ImportOptions& options) {
  ImportOutcome outcome;
  std::vector<Source> sources;
  sources.push_back(sourceOf(options.indexFile, std::string(common::kMarketFileName), false));
  sources.push_back(sourceOf(options.armsFile, std::string(common::kMarketFileName), false));
  std::map<std::string, std::string> fileOfTicker;
  for (const std::string& path : options.stockFiles) {
    const std::optional<std::string> ticker = tickerOfPriceFile(path);
    if (!ticker) {
      outcome.errors.push_back(path +
                               ": its name gives no ticker that a stock file can be named by");
      continue;
    }
    const auto [first, fresh] = fileOfTicker.emplace(*ticker, path);
    if (!fresh) {
      outcome.errors.push_back(path + ": the ticker " + *ticker + " is " + first->second +
                               "'s too");
      continue;
    }
    sources.push_back(sourceOf(path, *ticker + std::string(common::kStockFileExtension), true));
  }
  if (!outcome.errors.empty()) {
    outcome.status = 2;
    return outcome;
  }

  // Each file is read and turned into lines on its own; many files share the cores.
  common::forEachInParallel(sources.size(), 0, [&](std::size_t i) { prepareSource(sources[i]); });
  bool refused = false;
  std::vector<std::string> skipped;
  for (const Source& source : sources) {
    if (!source.file.fault.empty()) {
      outcome.errors.push_back(source.file.fault);
      refused = true;
      continue;
    }
    const std::vector<BadRow>& bad = source.file.badRows;
    if (bad.empty()) continue;
    if (options.skipBadRows) {
      skipped.push_back(source.name + ": skipped " + plural(bad.size(), "bad row") +
                        ", the first on line " + std::to_string(bad.front().line) + ": " +
                        bad.front().problem);
    } else {
      reportBadRows(source, outcome.errors);
      refused = true;
    }
  }
  if (refused) {
    outcome.errors.push_back("nothing was written");
    outcome.status = 1;
    return outcome;
  }

  std::vector<int> common = sources[0].dates;
  for (std::size_t i = 1; i < sources.size(); ++i) {
    std::vector<int> both;
    std::set_intersection(common.begin(), common.end(), sources[i].dates.begin(),
                          sources[i].dates.end(), std::back_inserter(both));
    common = std::move(both);
  }
  if (common.empty()) {
    outcome.errors.push_back("no trading day is in every file; nothing was written");
    outcome.status = 1;
    return outcome;
  }
  if (common.size() > static_cast<std::size_t>(options.days)) {
    common.erase(common.begin(), common.end() - options.days);
  }

  std::vector<std::pair<std::string, std::string>> files(sources.size() - 1);
  files[0].first = std::string(common::kMarketFileName);
  for (std::size_t k = 0; k < common.size(); ++k) {
    const auto at = [&](const Source& source) {
      return static_cast<std::size_t>(
          std::lower_bound(source.dates.begin(), source.dates.end(), common[k]) -
          source.dates.begin());
    };
    files[0].second +=
        marketLine(common[k], sources[0].closes[at(sources[0])], sources[1].closes[at(sources[1])]);
  }
  common::forEachInParallel(sources.size() - 2, 0, [&](std::size_t s) {
    const Source& source = sources[s + 2];
    std::string& text = files[s + 1].second;
    files[s + 1].first = source.output;
    text.reserve(common.size() * kStockLineLength);
    std::size_t j = 0;
    for (int date : common) {
      while (source.dates[j] != date) ++j;
      text.append(source.lines, j * kStockLineLength, kStockLineLength);
    }
  });
  int backups = 0;
  if (!replaceFiles(files, options, outcome, backups)) {
    outcome.status = 1;
    return outcome;
  }

  std::string& summary = outcome.summary;
  summary = "Days written: " + std::to_string(common.size()) + ", " + dateText(common.front()) +
            " to " + dateText(common.back());
  if (common.size() < static_cast<std::size_t>(options.days)) {
    summary += " (all the days that every file has)";
  }
  summary += "\nFiles written: SPIN.ARM and " + plural(files.size() - 1, "stock file");
  if (files.size() <= 7) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < files.size(); ++i) names.push_back(files[i].first);
    summary += " (" + joined(names, ", ") + ")";
  }
  if (backups > 0) summary += "; the old files are kept as NAME.ARM.bak";
  summary += "\n";

  // Days of the written span, or after it, that some file has and another lacks.
  std::vector<int> lacked;
  for (const Source& source : sources) {
    auto from = std::lower_bound(source.dates.begin(), source.dates.end(), common.front());
    std::set_difference(from, source.dates.end(), common.begin(), common.end(),
                        std::back_inserter(lacked));
  }
  std::sort(lacked.begin(), lacked.end());
  lacked.erase(std::unique(lacked.begin(), lacked.end()), lacked.end());
  const std::size_t droppedCount = lacked.size();
  std::vector<std::string> dropped;
  for (std::size_t d = 0; d < lacked.size() && d < kDroppedDatesShown; ++d) {
    std::vector<std::string> lacking;
    for (const Source& source : sources) {
      if (!source.has(lacked[d])) lacking.push_back(source.name);
    }
    dropped.push_back(
        dateText(lacked[d]) + " not in " +
        (lacking.size() <= 2 ? joined(lacking, " and ") : plural(lacking.size(), "file")));
  }
  summary += "Days dropped because a file lacked them: " + std::to_string(droppedCount);
  if (droppedCount > 0) {
    summary += " (" + joined(dropped, ", ") + (droppedCount > dropped.size() ? ", ..." : "") + ")";
  }
  summary += "\n";
  for (const std::string& line : skipped) summary += line + "\n";
  // Stock files left as they were now hold other days than the new SPIN.ARM.
  std::vector<std::string> others;
  for (const std::string& name : common::stockFileNames()) {
    const bool imported = std::any_of(files.begin(), files.end(),
                                      [&](const auto& file) { return file.first == name; });
    if (!imported) others.push_back(name);
  }
  if (!others.empty()) {
    summary += "Not imported, so not on the new days of SPIN.ARM: " +
               (others.size() <= kDroppedDatesShown ? joined(others, ", ")
                                                    : plural(others.size(), "stock file")) +
               " (see dorvane --check)\n";
  }
  return outcome;
}

}  // namespace appender
