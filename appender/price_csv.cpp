/*
 * Reads daily prices from CSV, out of a file or a text in memory, and hands each good row to the
 * caller's function. LineReader cuts the input into lines, scanLines finds the header and has
 * readHeader turn it into a Layout, and readRows passes later lines through csvFields, readFields
 * and checkValues before the caller sees them. A problem in one row is recorded and reading goes
 * on, while a bad header or a read error becomes the fault of the whole scan. The whole-file
 * functions run the same scan with a taker that collects the rows, then sort them.
 */
#include "appender/price_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>

#include "common/ascii.h"
#include "common/textfiles.h"

namespace appender {
namespace {

// The order matters: it indexes kColumnNames, it decides which missing column is reported first,
// and kAdjClose stands after kVolume so that the check of needed columns stops before it.
enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kAdjClose, kColumnCount };

struct ColumnName {
  std::string_view key;      // the heading folded: small letters and digits only
  std::string_view display;  // as messages name it
};

constexpr ColumnName kColumnNames[kColumnCount] = {
    {"date", "Date"},   {"open", "Open"},     {"high", "High"},          {"low", "Low"},
    {"close", "Close"}, {"volume", "Volume"}, {"adjclose", "Adj Close"},
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "Adj Close", "adj_close" and "AdjClose" all name the same column.
std::string foldHeading(std::string_view heading) {
  std::string key;
  for (const char ch : heading) {
    const char lower = common::lowerAscii(ch);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key += lower;
  }
  return key;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The digits of a number with its thousands separators taken out: a comma
// is one only after one to three leading digits and before exactly three;
// any other comma makes the text no number (nullopt).
std::optional<std::string> withoutSeparators(std::string_view field) {
  if (field.find(',') == std::string_view::npos) return std::string(field);
  std::size_t at = field.starts_with('+') || field.starts_with('-') ? 1 : 0;
  std::string digits(field.substr(0, at));
  auto isDigit = [&field](std::size_t i) {
    return i < field.size() && field[i] >= '0' && field[i] <= '9';
  };
  std::size_t lead = 0;
  while (isDigit(at + lead)) ++lead;
  // Text without a comma has returned above, so 1234567 passes while 1234,567 is refused here.
  if (lead < 1 || lead > 3) return std::nullopt;
  digits += field.substr(at, lead);
  at += lead;
  // For 1,234,567.8 the lead is 1, the loop adds 234 and 567, and .8 is left as the rest, which
  // gives 1234567.8.
  while (at < field.size() && field[at] == ',') {
    // The fourth digit is looked at so that 1,2345 is refused rather than read as 1234 and a stray
    // 5. isDigit is false past the end, so a short group such as 1,23 fails here too.
    if (!isDigit(at + 1) || !isDigit(at + 2) || !isDigit(at + 3) || isDigit(at + 4)) {
      return std::nullopt;
    }
    digits += field.substr(at + 1, 3);
    at += 4;
  }
  const std::string_view rest = field.substr(at);
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  return digits + std::string(rest);
}

// A number as data files write it; a quoted field may group its digits with commas.
std::optional<double> parseValue(std::string_view field) {
  const std::optional<std::string> digits = withoutSeparators(field);
  if (!digits) return std::nullopt;
  std::string_view text = *digits;
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // from_chars also reads words such as inf and nan.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) { return "'" + shownText(text) + "'"; }

std::string numberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

constexpr std::size_t kReadBlock = 64 * 1024;

// One line of a price file, without its line end.
struct Line {
  int number = 0;
  std::string_view text;  // the first kMaxCsvLine bytes of a line too long
  bool tooLong = false;
};

// The lines of a text or of an open file, one at a time; a CR before the LF
// is dropped, and no more than a line of kMaxCsvLine bytes and a block are held.
class LineReader {
 public:
  // A text in memory has nothing to refill from, so the reader starts out exhausted; the window
  // points into the caller's text, which has to outlive it.
  explicit LineReader(std::string_view text) : window_(text), exhausted_(true) {}
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line; false at the end of the text or on a read error.
  bool next(Line& line) {
    std::size_t end = window_.find('\n', position_);
    while (end == std::string_view::npos && !exhausted_) {
      // Without this bound a file with no line feed would be gathered in memory whole.
      if (window_.size() - position_ > kMaxCsvLine) {
        skipRestOfLine(line);
        return true;
      }
      fill();
      end = window_.find('\n', position_);
    }
    // False only when no bytes are left: a last line without a line feed is still given, and so is
    // what was read before an error, which the caller finds through error().
    if (position_ >= window_.size()) return false;
    const std::size_t stop = end == std::string_view::npos ? window_.size() : end;
    line.number = ++number_;
    // This is a view into the window, so it holds only until the next call, which may move or
    // overwrite the bytes.
    line.text = window_.substr(position_, stop - position_);
    line.tooLong = line.text.size() > kMaxCsvLine + (line.text.ends_with('\r') ? 1 : 0);
    if (line.tooLong) line.text = line.text.substr(0, kMaxCsvLine);
    if (line.text.ends_with('\r')) line.text.remove_suffix(1);
    position_ = end == std::string_view::npos ? window_.size() : end + 1;
    return true;
  }
  int error() const { return error_; }

 private:
  // Keeps what is left of the window and reads the next block behind it.
  void fill() {
    // Drops the bytes already given out, so that held_ does not grow with the file; position_ then
    // restarts at the front of what is kept.
    held_.erase(0, position_);
    position_ = 0;
    const std::size_t kept = held_.size();
    held_.resize(kept + kReadBlock);
    ssize_t n = 0;
    // A read broken off by a signal is started again; any other failure ends the input and keeps
    // errno for error().
    do {
      n = ::read(fd_, held_.data() + kept, kReadBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    if (n <= 0) exhausted_ = true;
    held_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    // The window must be set again after each refill, as held_ may have moved its bytes.
    window_ = held_;
  }

  // A line longer than kMaxCsvLine: its start is given, the rest read past.
  void skipRestOfLine(Line& line) {
    line.number = ++number_;
    line.tooLong = true;
    // The start is copied out because the refills below throw away the window it lies in.
    head_.assign(window_.substr(position_, kMaxCsvLine));
    line.text = head_;
    std::size_t end = std::string_view::npos;
    while (end == std::string_view::npos && !exhausted_) {
      position_ = window_.size();
      fill();
      end = window_.find('\n');
    }
    position_ = end == std::string_view::npos ? window_.size() : end + 1;
  }

  int fd_ = -1;
  std::string held_;
  std::string head_;
  std::string_view window_;
  std::size_t position_ = 0;
  bool exhausted_ = false;
  int number_ = 0;
  int error_ = 0;
};

// Where each column stands in a row, from the header line.
struct Layout {
  int position[kColumnCount];
  std::size_t fields = 0;  // of the header line
};

// The layout of the header line, or the fault of a header without a needed column.
std::string readHeader(const std::string& name, const Line& line, PriceColumns columns,
                       Layout& layout) {
  if (line.tooLong) {
    return name + " line " + std::to_string(line.number) + ": longer than " +
           std::to_string(kMaxCsvLine) + " characters";
  }
  std::fill(std::begin(layout.position), std::end(layout.position), -1);
  const std::vector<std::string> headings = csvFields(line.text);
  layout.fields = headings.size();
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const std::string key = foldHeading(headings[i]);
    for (int c = 0; c < kColumnCount; ++c) {
      // Where two headings fold to the same key, the first one counts.
      if (key == kColumnNames[c].key && layout.position[c] < 0) {
        layout.position[c] = static_cast<int>(i);
      }
    }
  }
  // Stock files need Date to Volume and may leave out Adj Close; the others need only Date and
  // Close.
  const int lastNeeded = columns == PriceColumns::Stock ? kVolume : kClose;
  for (int c = 0; c <= lastNeeded; ++c) {
    const bool needed = columns == PriceColumns::Stock || c == kDate || c == kClose;
    if (needed && layout.position[c] < 0) {
      // A header of one field that holds a semicolon or a tab is a file
      // separated by those, as spreadsheets of many countries write it.
      for (char separator : {';', '\t'}) {
        if (headings.size() == 1 && line.text.find(separator) != std::string_view::npos) {
          return name + " line " + std::to_string(line.number) + ": the fields are separated by " +
                 (separator == ';' ? "semicolons" : "tabs") +
                 ", not by commas; save the file as CSV with commas";
        }
      }
      return name + " line " + std::to_string(line.number) + ": no column " +
             std::string(kColumnNames[c].display) + " in the header line";
    }
  }
  // The market files give one figure a day; their other columns are not read.
  if (columns != PriceColumns::Stock) {
    // With -1 here, readFields and checkValues pass over these columns, so an empty or odd value
    // in them does not spoil the row.
    for (int c : {kOpen, kHigh, kLow, kVolume, kAdjClose}) layout.position[c] = -1;
  }
  return {};
}

// The row's fields as values: empty, or why they cannot be read.
std::string readFields(const std::vector<std::string>& fields, const Layout& layout,
                       PriceColumns columns, PriceRow& row) {
  // An unquoted 1,200,000 splits into three fields, so a row of 7 columns comes to 9 and is
  // stopped before its values slide into the wrong columns. A shorter row may pass if the columns
  // in use are there.
  if (fields.size() > layout.fields) {
    return std::to_string(fields.size()) + " fields where the header has " +
           std::to_string(layout.fields) + " (a number with commas must stand in double quotes)";
  }
  double values[kColumnCount] = {};
  for (int c = 0; c < kColumnCount; ++c) {
    if (layout.position[c] < 0) continue;
    const std::string_view display = kColumnNames[c].display;
    // The conditional yields a temporary string, which the reference keeps alive; a row too short
    // gives an empty one, reported as missing below.
    const std::string& field = fields.size() > static_cast<std::size_t>(layout.position[c])
                                   ? fields[static_cast<std::size_t>(layout.position[c])]
                                   : std::string();
    // In stock files Adj Close is optional as a column, but once the header names it each row has
    // to fill it.
    if (field.empty()) return "missing field " + std::string(display);
    if (field.size() > common::kMaxField) {
      return std::string(display) + " " + quoted(field) + " is longer than " +
             std::to_string(common::kMaxField) + " characters";
    }
    if (c == kDate) {
      const std::optional<int> date = parseDate(field);
      if (!date) return "date " + quoted(field) + " is not YYYY-MM-DD or YYYYMMDD";
      row.date = *date;
    } else if (const std::optional<double> value = parseValue(field)) {
      values[c] = *value;
    } else {
      return std::string(display) + " " + quoted(field) + " is not a number";
    }
  }
  row.close = values[kClose];
  if (columns == PriceColumns::Stock) {
    row.open = values[kOpen];
    row.high = values[kHigh];
    row.low = values[kLow];
    row.volume = values[kVolume];
    if (layout.position[kAdjClose] >= 0) row.adjClose = values[kAdjClose];
  }
  return {};
}

// What makes the values of a row no day's prices: empty when they are.
std::string checkValues(const PriceRow& row, const Layout& layout, PriceColumns columns) {
  // Volume is not in this list, since 0 is allowed for it. Columns not in use are skipped by their
  // position, so the 0 that stands in for an absent Adj Close is not judged.
  for (int c : {kOpen, kHigh, kLow, kClose, kAdjClose}) {
    const double value = c == kOpen    ? row.open
                         : c == kHigh  ? row.high
                         : c == kLow   ? row.low
                         : c == kClose ? row.close
                                       : row.adjClose.value_or(0);
    if (layout.position[c] >= 0 && !(value > 0)) {
      return std::string(kColumnNames[c].display) + " " + numberText(value) +
             " is not a positive price";
    }
  }
  if (columns != PriceColumns::Stock) return {};
  if (row.high < row.low) {
    return "High " + numberText(row.high) + " is below Low " + numberText(row.low);
  }
  if (row.close > row.high) {
    return "Close " + numberText(row.close) + " is above High " + numberText(row.high);
  }
  if (row.close < row.low) {
    return "Close " + numberText(row.close) + " is below Low " + numberText(row.low);
  }
  if (row.volume < 0) return "Volume " + numberText(row.volume) + " is below 0";
  return {};
}

// Reads every line after the header, each row judged on its own.
void readRows(LineReader& lines, const Layout& layout, PriceColumns columns, const RowTaker& take,
              PriceScan& scan) {
  std::map<int, int> lineOfDate;
  Line line;
  while (lines.next(line)) {
    // Blank lines are passed over but still counted, so the line numbers in messages match the
    // file.
    if (!line.tooLong && trimBlanks(line.text).empty()) continue;
    PriceRow row;
    row.line = line.number;
    std::string problem;
    if (line.tooLong) {
      problem = "longer than " + std::to_string(kMaxCsvLine) + " characters";
    } else {
      problem = readFields(csvFields(line.text), layout, columns, row);
    }
    if (problem.empty()) problem = checkValues(row, layout, columns);
    if (problem.empty()) {
      // The date is claimed before take sees the row, so a later row of the same date is refused
      // even when take turned the first one down. A row that failed the checks above claims
      // nothing.
      const auto [first, fresh] = lineOfDate.emplace(row.date, line.number);
      if (!fresh) {
        problem = "the date " + dateText(row.date) + " stands on line " +
                  std::to_string(first->second) + " already";
      }
    }
    // Rows reach take in file order, not date order; a non-empty answer from it makes the row bad,
    // just as the checks here do.
    if (problem.empty()) problem = take(row);
    if (problem.empty()) continue;
    if (scan.badRows.size() < kBadRowsKept) scan.badRows.push_back({line.number, problem});
    ++scan.badRowCount;
  }
}

PriceScan scanLines(const std::string& name, LineReader& lines, PriceColumns columns,
                    const RowTaker& take) {
  PriceScan scan;
  const std::string shownName = shownText(name, name.size());
  Line line;
  bool first = true;
  bool found = false;
  while (!found && lines.next(line)) {
    if (first && line.text.starts_with(kByteOrderMark)) {
      line.text.remove_prefix(kByteOrderMark.size());
    }
    first = false;
    // A line too long counts as the header, so that readHeader reports it instead of the search
    // going on.
    found = line.tooLong || !trimBlanks(line.text).empty();
  }
  if (!found) {
    scan.fault =
        shownName + (lines.error() != 0
                         ? ": cannot be read (" + std::string(std::strerror(lines.error())) + ")"
                         : ": no header line naming the columns");
    return scan;
  }
  Layout layout;
  scan.fault = readHeader(shownName, line, columns, layout);
  if (!scan.fault.empty()) return scan;
  readRows(lines, layout, columns, take, scan);
  if (lines.error() != 0) {
    scan.fault = shownName + ": cannot be read (" + std::strerror(lines.error()) + ")";
  }
  return scan;
}

// The whole file from its scan: every good row, sorted by date.
PriceFile wholeFile(const std::string& name,
                    const std::function<PriceScan(const RowTaker&)>& scan) {
  PriceFile file;
  file.name = name;
  PriceScan found = scan([&file](const PriceRow& row) {
    file.rows.push_back(row);
    return std::string();
  });
  // Rows collected before a read error stay in the file beside the fault, so the fault has to be
  // looked at first.
  file.fault = std::move(found.fault);
  file.badRows = std::move(found.badRows);
  // No two rows share a date, as readRows refuses repeats, so an unstable sort can give only one
  // order.
  std::sort(file.rows.begin(), file.rows.end(),
            [](const PriceRow& a, const PriceRow& b) { return a.date < b.date; });
  return file;
}

}  // namespace

std::optional<int> parseDate(std::string_view text) {
  int year = 0, month = 0, day = 0;
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char ch) { return ch >= '0' && ch <= '9'; })) {
      return false;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return true;
  };
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    if (!number(text.substr(0, 4), year) || !number(text.substr(5, 2), month) ||
        !number(text.substr(8, 2), day)) {
      return std::nullopt;
    }
  } else if (text.size() == 8) {
    if (!number(text.substr(0, 4), year) || !number(text.substr(4, 2), month) ||
        !number(text.substr(6, 2), day)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // ok() knows the length of months and leap years: 2023-02-29 is refused, 2024-02-29 passes.
  if (!date.ok()) return std::nullopt;
  // As one number the dates sort in calendar order: 1994-07-14 becomes 19940714.
  return year * 10000 + month * 100 + day;
}

std::string dateText(int date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

int dayOfStoredDate(double stored) {
  const int date = static_cast<int>(stored);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  // The century comes from the local clock: 50103 gives 20050103, which has passed, and stays;
  // 940714 gives 20940714, and as long as that day lies ahead the result is 19940714.
  const int recent = 20000000 + date;
  return recent <= today ? recent : 19000000 + date;
}

// Splits one line in a single pass and gives at least one field, even for an empty line. From
// a,"b,""c""",d it makes three fields, the middle one holding b,"c" with its comma and inner
// quotes.
std::vector<std::string> csvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool inQuotes = false;
  bool wasQuoted = false;
  auto finish = [&] {
    // Blanks inside quotes belong to the field, so only unquoted fields are trimmed.
    fields.push_back(wasQuoted ? field : std::string(trimBlanks(field)));
    field.clear();
    wasQuoted = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (inQuotes) {
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (ch == '"') {
        inQuotes = false;
      } else {
        field += ch;
      }
    } else if (ch == '"' && trimBlanks(field).empty()) {
      // Blanks before the opening quote are dropped; a quote after other characters opens nothing
      // and is kept as text.
      field.clear();
      inQuotes = true;
      wasQuoted = true;
    } else if (ch == ',') {
      finish();
    } else if (!(wasQuoted && (ch == ' ' || ch == '\t'))) {
      field += ch;
    }
  }
  // The last field has no comma behind it; a line ending in a comma gets an empty field here.
  finish();
  return fields;
}

std::string shownText(std::string_view text, std::size_t limit) {
  std::string shown;
  for (char ch : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(ch);
    // A line feed or escape in the text would otherwise act on the terminal; bytes from 0x80 up,
    // as in UTF-8 names, are kept.
    shown += byte < 0x20 || byte == 0x7f ? '?' : ch;
  }
  if (text.size() > limit) shown += "...";
  return shown;
}

PriceScan scanPriceText(const std::string& name, std::string_view text, PriceColumns columns,
                        const RowTaker& take) {
  LineReader lines(text);
  return scanLines(name, lines, columns, take);
}

PriceScan scanPriceFile(const std::string& path, PriceColumns columns, const RowTaker& take) {
  const std::string shownName = shownText(path, path.size());
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
  // below can refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {shownName + ": cannot be read (" + std::strerror(errno) + ")", {}, 0};
  struct stat info {};
  std::string fault;
  if (::fstat(fd, &info) != 0) {
    // The message is built before close, which may change errno.
    fault = shownName + ": cannot be read (" + std::strerror(errno) + ")";
  } else if (S_ISDIR(info.st_mode)) {
    fault = shownName + ": a directory, not a CSV file";
  } else if (!S_ISREG(info.st_mode)) {
    fault = shownName + ": not a regular file (a FIFO, socket or device), so not read";
  }
  if (!fault.empty()) {
    ::close(fd);
    return {fault, {}, 0};
  }
  LineReader lines(fd);
  PriceScan scan = scanLines(path, lines, columns, take);
  ::close(fd);
  return scan;
}

PriceFile parsePriceText(const std::string& name, std::string_view text, PriceColumns columns) {
  return wholeFile(name,
                   [&](const RowTaker& take) { return scanPriceText(name, text, columns, take); });
}

PriceFile readPriceFile(const std::string& path, PriceColumns columns) {
  return wholeFile(path, [&](const RowTaker& take) { return scanPriceFile(path, columns, take); });
}

}  // namespace appender
