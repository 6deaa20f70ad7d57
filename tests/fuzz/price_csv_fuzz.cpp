// The CSV reader on any text, read both as a stock file and as a market file:
// every row it gives is a real day with finite, positive prices in their
// order (the close between the low and the high), the rows are sorted by
// date with no date twice, and no message holds a control byte or more than
// a cut field of the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "appender/price_csv.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Longer than any message of a line can be with its fields cut.
constexpr std::size_t kLongestMessage = 400;

void checkMessage(std::string_view message, std::string_view what) {
  if (message.size() > kLongestMessage) fuzzing::finding(what, "a message this long");
  for (char ch : message) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f) fuzzing::finding(what, message);
  }
}

bool isPrice(double value) { return std::isfinite(value) && value > 0; }

void checkFile(const appender::PriceFile& file, appender::PriceColumns columns) {
  checkMessage(file.fault, "the fault");
  if (!file.fault.empty() && !file.rows.empty())
    fuzzing::finding("rows beside a fault", file.fault);
  int previousLine = 0;
  for (const appender::BadRow& bad : file.badRows) {
    checkMessage(bad.problem, "a bad row's problem");
    if (bad.line <= previousLine) fuzzing::finding("bad rows out of their order", bad.problem);
    previousLine = bad.line;
  }
  int previousDate = 0;
  for (const appender::PriceRow& row : file.rows) {
    const std::string date = appender::dateText(row.date);
    if (appender::parseDate(date) != row.date) fuzzing::finding("a date that is no day", date);
    if (row.date <= previousDate) fuzzing::finding("rows out of date order", date);
    previousDate = row.date;
    if (!isPrice(row.close)) fuzzing::finding("a close that is no price", date);
    if (row.adjClose && !isPrice(*row.adjClose)) fuzzing::finding("an adjusted close", date);
    if (columns != appender::PriceColumns::Stock) continue;
    if (!isPrice(row.open) || !isPrice(row.high) || !isPrice(row.low))
      fuzzing::finding("a price that is no price", date);
    if (row.low > row.close || row.close > row.high || row.low > row.high)
      fuzzing::finding("a close outside the low and the high", date);
    if (!std::isfinite(row.volume) || row.volume < 0) fuzzing::finding("a volume below 0", date);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (appender::PriceColumns columns :
       {appender::PriceColumns::Stock, appender::PriceColumns::CloseOnly}) {
    checkFile(appender::parsePriceText("f.csv", text, columns), columns);
  }
  return 0;
}
