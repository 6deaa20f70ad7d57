#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appender {

// One day of a daily price file. Dates are yyyymmdd, so that they sort as days.
struct PriceRow {
  int date = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;               // in shares
  std::optional<double> adjClose;  // when the file has the column
  int line = 0;                    // where the row stands in its file, from 1
};

// A row that cannot be read, and why.
struct BadRow {
  int line = 0;
  std::string problem;
};

// Which columns a file must have: the market files only Date and Close.
enum class PriceColumns { CloseOnly, Stock };

// A daily price file as data sites and brokers give it, read whole: a header
// line naming the columns (in any order, in any case), comma separators,
// optional double quotes, LF or CR LF, rows in either date order.
struct PriceFile {
  std::string name;            // the file's name as given
  std::vector<PriceRow> rows;  // the good rows, oldest first
  // What is wrong with the file as a whole (unreadable, no header, a column
  // missing); nothing of it can be used.
  std::string fault;
  std::vector<BadRow> badRows;  // in the order of their lines, the first kBadRowsKept
};

// A line of a price file longer than this is a bad row (a header that long,
// a fault), and no more of it is held than this.
inline constexpr std::size_t kMaxCsvLine = 4096;
// Bad rows kept by name; the rest are only counted.
inline constexpr std::size_t kBadRowsKept = 10;

// What reading a price file found beside its good rows.
struct PriceScan {
  std::string fault;            // as PriceFile::fault
  std::vector<BadRow> badRows;  // the first kBadRowsKept, in the order of their lines
  std::size_t badRowCount = 0;  // all of them
};

// Judges a row that the reader found good: empty to take it, or why it cannot
// be used (it then counts as a bad row).
using RowTaker = std::function<std::string(const PriceRow&)>;

// Reads the price file one line at a time, handing each good row to `take` in
// the file's order; only a line at a time is held. Only a regular file is
// read, and no open waits (a FIFO is refused).
PriceScan scanPriceFile(const std::string& path, PriceColumns columns, const RowTaker& take);
// The same for the file's text, as read from `name`.
PriceScan scanPriceText(const std::string& name, std::string_view text, PriceColumns columns,
                        const RowTaker& take);

// The whole file at once: every good row, oldest first.
PriceFile readPriceFile(const std::string& path, PriceColumns columns);
PriceFile parsePriceText(const std::string& name, std::string_view text, PriceColumns columns);

// Text from a file as a message shows it: control characters as "?", cut
// after `limit` characters with "...".
std::string shownText(std::string_view text, std::size_t limit = 40);

// A date as YYYY-MM-DD or YYYYMMDD, as yyyymmdd; nullopt when it is neither
// or names no day of the calendar.
std::optional<int> parseDate(std::string_view text);
// A date yyyymmdd as YYYY-MM-DD.
std::string dateText(int date);
// A stored date yymmdd as the day yyyymmdd that it stands for: the latest of
// its two centuries that is not after today.
int dayOfStoredDate(double stored);

// The fields of one CSV line: split at commas outside double quotes, blanks
// around a field dropped, the quotes removed ("" inside quotes is one ").
std::vector<std::string> csvFields(std::string_view line);

}  // namespace appender
