#include "appender/dorvane.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "appender/market_days.h"
#include "appender/price_csv.h"
#include "common/ascii.h"
#include "common/console.h"
#include "common/numbers.h"
#include "common/stock_files.h"
#include "common/stop.h"
#include "common/textfiles.h"

namespace appender {
namespace {

constexpr int kStockFileChannel = 3;

struct HelpLine {
  std::string_view text;
  std::size_t width;
};

// Each line is filled with blanks to its width, as the screen shows it.
constexpr std::array<HelpLine, 12> kHelpLines{{
    {"This program appends the daily data of a stock to the stock's data file.", 73},
    {"The daily data of six stocks, FMC Corp., Genesis Health Systems,", 73},
    {"Consolidated Freightways, Shoney's Inc., Litton Industries and Data", 73},
    {"General, are fetched from an online information service; their ticker", 73},
    {"symbols are FMC, GHV, CNF, SHN, LIT and DGN. On the service follow the", 73},
    {"instructions to get the last two days of high, low, close and volume", 73},
    {"data for this list of stocks.", 73},
    {"The same figures are printed in the stock tables of daily newspapers.", 73},
    {"Type them in below, one trading day to a line, the values split by commas.", 74},
    {"The name of the files are Stock-Ticker-Symbol.ARM", 73},
    {"DORVANE  CPP      2815   08-03-94    5:12p", 73},
    {"The source of this program is the file dorvane.cpp, directory appender.", 74},
}};

struct StockFile {
  std::string_view ticker;
  std::string_view fileName;
};

constexpr std::array<StockFile, 6> kStockFiles{{
    {"FMC", "FMC.ARM"},
    {"GHV", "GHV.ARM"},
    {"CNF", "CNF.ARM"},
    {"SHN", "SHN.ARM"},
    {"LIT", "LIT.ARM"},
    {"DGN", "DGN.ARM"},
}};

// A ticker without a stock file here is refused with the files that are, and
// what else the program takes.
constexpr std::size_t kRefusalLength = 2 * 80 - 1;
constexpr std::string_view kOtherChoices =
    "New files only for FMC, GHV, CNF, SHN, LIT, DGN; SPIN is the market file.";
// The ticker that stands for the market file: its days go to SPIN.ARM.
constexpr std::string_view kMarketTicker = "SPIN";
constexpr std::string_view kDayCountPrompt = "WHAT IS THE NUMBER OF TRADING DAYS TO BE APPENDED";
constexpr std::string_view kTickerPrompt = "Enter the stock ticker symbol, ";
constexpr std::string_view kEnterData =
    "PLEASE ENTER THE FOLLOWING STOCK DATA SEPARATED BY COMMAS.";
constexpr std::string_view kFirstDayFields =
    "YYMMDD,   OPEN,   HIGH,   LOW,   CLOSE,   SALES VOLUME IN 100S";
constexpr std::string_view kLaterDayFields = "YYMMDD,   HIGH,   LOW,   CLOSE,   SALES VOLUME";
constexpr std::string_view kBadDayCount = "Subscript out of range";
constexpr std::string_view kEndMark = ",END";
constexpr std::string_view kDoesNotFit = " does not fit its column; the largest that fits is ";
constexpr std::string_view kNotInOrder = " is not after the last date in the file, ";
constexpr std::string_view kHighBelowLow = " is below the low ";
// The file is read on a channel of its own before the days are appended.
constexpr int kReadChannel = 1;

// The stock line: date, four prices and the volume, 56 columns in all. Each
// column names its value for the refusal of one that does not fit it. A price
// or volume takes its whole column but for one blank; below 1000 a price, and
// below ten million a volume, is written as in the three-blank layout.
struct Column {
  std::string_view templ;
  std::string_view name;
};
constexpr Column kDateColumn{"######", "date"};
constexpr Column kPriceColumn{common::kStockPriceTemplate, "price"};
constexpr Column kVolumeColumn{common::kStockVolumeTemplate, "volume"};

void printHelp() {
  for (const HelpLine& line : kHelpLines) common::printLines({&line.text, 1}, line.width);
}

std::optional<std::string_view> stockFileName(std::string_view ticker) {
  for (const StockFile& row : kStockFiles) {
    if (row.ticker == ticker) return row.fileName;
  }
  return std::nullopt;
}

// The file a ticker appends to: a ticker of the table, whose file is made when
// it is missing, the market file for SPIN, or any stock file that is here.
// Nothing for another ticker: a new file under a mistyped name would hold
// days that no run reads.
std::optional<std::string> fileOfTicker(const std::string& ticker) {
  if (std::optional<std::string_view> name = stockFileName(ticker)) return std::string(*name);
  if (ticker == kMarketTicker) return std::string(common::kMarketFileName);
  const std::string name = common::stockFileOf(ticker);
  if (common::isPlainFileName(name) && name != common::kMarketFileName &&
      common::fileExists(name)) {
    return name;
  }
  return std::nullopt;
}

// Asks for the ticker until it has a file to append to, and opens that file.
std::string openStockFile(common::Files& files) {
  for (;;) {
    std::string ticker;
    common::inputLine(kTickerPrompt, common::PromptForm::Plain, common::AfterEnter::LineBreak,
                      {&ticker});
    ticker = common::upperCase(ticker);
    if (std::optional<std::string> name = fileOfTicker(ticker)) {
      files.openFile(*name, common::FileMode::Append, kStockFileChannel);
      return ticker;
    }
    common::printText(common::noStockFileMessage(common::stockFileOf(ticker),
                                                 common::stockTickersHere(), kRefusalLength),
                      common::Ending::Line);
    common::printText(kOtherChoices, common::Ending::Line);
  }
}

// What is left on the terminal at the end: the file, how many days went into
// it and the last of their dates.
void noteAppended(const std::string& ticker, int days, double lastDate) {
  const std::string file =
      ticker == kMarketTicker ? std::string(common::kMarketFileName) : common::stockFileOf(ticker);
  std::string line =
      "Appended " + std::to_string(days) + (days == 1 ? " day" : " days") + " to " + file;
  if (days > 0) line += ", last date " + common::listForm(lastDate);
  common::setClosingLine(line + ".");
}

// Held in double precision, so that a price up to 99999.999 and a volume up
// to 999999999 are written as typed.
struct TradingDay {
  std::string typedDate;  // as typed, for the refusals
  double date = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
};

void readDay(int dayNumber, TradingDay& day) {
  common::printText(kEnterData, common::Ending::Line);
  if (dayNumber == 1) {
    common::printText(kFirstDayFields, common::Ending::Line);
    common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                      {&day.typedDate, &day.open, &day.high, &day.low, &day.close, &day.volume});
    return;
  }
  // Only the first day's open is typed; later days open at the close before.
  day.open = day.close;
  common::printText(kLaterDayFields, common::Ending::Line);
  common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                    {&day.typedDate, &day.high, &day.low, &day.close, &day.volume});
}

void appendDay(common::Files& files, const TradingDay& day) {
  files.writeTemplate(kStockFileChannel, kDateColumn.templ, {day.date}, common::Ending::Stay);
  files.writeTemplate(kStockFileChannel, kPriceColumn.templ,
                      {day.open, day.high, day.low, day.close}, common::Ending::Stay);
  files.writeTemplate(kStockFileChannel, kVolumeColumn.templ, {day.volume}, common::Ending::Line);
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The value as its column writes it, without the leading blanks; an
// overflowing one without its "%", its exponent written with an E.
std::string writtenText(double value, const Column& column) {
  std::string text = trimmed(common::formatTemplate(column.templ, {value}));
  if (!text.empty() && text.front() == '%') text.erase(0, 1);
  std::replace(text.begin(), text.end(), 'D', 'E');
  return text;
}

bool fitsColumn(double value, const Column& column) {
  return common::formatTemplate(column.templ, {value}).find('%') == std::string::npos;
}

double readBack(const std::string& text) {
  return std::get<double>(common::scanNumber(text, common::NumberType::Double).value);
}

// The value that Tollan reads back from the column.
double readBack(double value, const Column& column) { return readBack(writtenText(value, column)); }

// The largest value a column holds: every "#" a 9.
std::string largestOf(const Column& column) {
  std::string largest = trimmed(std::string(column.templ));
  for (char& ch : largest) {
    if (ch == '#') ch = '9';
  }
  return largest;
}

// Whether the typed date, without its blanks, comes after the file's last one.
// A date typed with its century is compared as the day it names, the file's
// as the latest day its yymmdd can stand for; yymmdd typed is after when its
// number is larger, or when it is the later day across the turn of a century
// (991231, 000103).
bool isAfter(const std::string& typed, double date, double lastDate) {
  if (const std::optional<int> day = parseDate(typed)) {
    return *day > dayOfStoredDate(lastDate);
  }
  return date > lastDate || dayOfStoredDate(date) > dayOfStoredDate(lastDate);
}

// A date that is not after the file's last one would break the file's order;
// the refusal quotes the date as typed.
std::optional<std::string> orderRefusal(const std::string& typed, double date,
                                        std::optional<double> lastDate) {
  if (!lastDate || isAfter(typed, date, *lastDate)) return std::nullopt;
  return "The date " + typed + std::string(kNotInOrder) + common::listForm(*lastDate) + ".";
}

// The typed date's text without its blanks.
std::string shownDate(const std::string& typed) {
  const std::size_t start = typed.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return typed.substr(start, typed.find_last_not_of(' ') + 1 - start);
}

// Why the day's line cannot go into the stock file, or nothing when it can: a
// value too large for its column would break the line's layout, a date not
// after the last one the file's order, a high below the low the day itself.
std::optional<std::string> refusalOf(const TradingDay& day, std::optional<double> lastDate) {
  const std::pair<double, const Column*> values[] = {
      {day.date, &kDateColumn}, {day.open, &kPriceColumn},  {day.high, &kPriceColumn},
      {day.low, &kPriceColumn}, {day.close, &kPriceColumn}, {day.volume, &kVolumeColumn},
  };
  for (const auto& [value, column] : values) {
    if (fitsColumn(value, *column)) continue;
    const std::string shown =
        column == &kDateColumn ? shownDate(day.typedDate) : writtenText(value, *column);
    return "The " + std::string(column->name) + " " + shown + std::string(kDoesNotFit) +
           largestOf(*column) + ".";
  }
  if (std::optional<std::string> order =
          orderRefusal(shownDate(day.typedDate), readBack(day.date, kDateColumn), lastDate)) {
    return order;
  }
  if (readBack(day.high, kPriceColumn) < readBack(day.low, kPriceColumn)) {
    return "The high " + writtenText(day.high, kPriceColumn) + std::string(kHighBelowLow) +
           writtenText(day.low, kPriceColumn) + ".";
  }
  return std::nullopt;
}

struct FileEnd {
  std::optional<double> lastDate;  // nothing for an empty file
  int records = 0;
};

// The date of the file's last record of `fields` numbers and the count of
// records, read as Tollan reads the file. A file Tollan could not read stops
// the program here, before anything is appended to it.
FileEnd endOf(const std::string& fileName, int fields) {
  FileEnd end;
  // A device named on purpose (a link to /dev/full) has no records to read.
  if (!std::filesystem::is_regular_file(fileName)) return end;
  common::Files reader;
  reader.openFile(fileName, common::FileMode::Input, kReadChannel);
  for (int record = 1; !reader.atEnd(kReadChannel); ++record) {
    end.lastDate = reader.readNumber(kReadChannel, record);
    for (int field = 1; field < fields; ++field) reader.readNumber(kReadChannel, record);
    end.records = record;
  }
  return end;
}

// Asks for one day until it can go into the file; each refused line is asked
// for again from the day's first question.
void readStockDay(int dayNumber, TradingDay& day, std::optional<double> lastDate) {
  for (;;) {
    TradingDay typed = day;
    readDay(dayNumber, typed);
    std::string dateRefusal;
    const std::optional<double> date = typedDate(typed.typedDate, dateRefusal);
    if (date) typed.date = *date;
    std::optional<std::string> refusal = date ? refusalOf(typed, lastDate) : dateRefusal;
    if (!refusal) {
      day = typed;
      return;
    }
    common::printText(*refusal, common::Ending::Line);
  }
}

// The same for a day of the market file, whose list form fits any value: only
// the order of the dates is checked.
void readOrderedMarketDay(MarketDay& day, std::optional<double> lastDate) {
  for (;;) {
    MarketDay typed = day;
    const std::string typedText = readMarketDay(typed);
    std::string dateRefusal;
    const std::optional<double> date = typedDate(typedText, dateRefusal);
    if (date) typed.date = static_cast<float>(*date);
    std::optional<std::string> refusal =
        date ? orderRefusal(shownDate(typedText), readBack(common::listForm(typed.date)), lastDate)
             : dateRefusal;
    if (!refusal) {
      day = typed;
      return;
    }
    common::printText(*refusal, common::Ending::Line);
  }
}

}  // namespace

void dorvaneMain(common::Files& files) {
  printHelp();
  std::int16_t dayCount = 0;
  common::inputLine(kDayCountPrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&dayCount});
  std::string ticker = openStockFile(files);
  noteAppended(ticker, 0, 0);
  // The count is checked only now, so a missing stock file has already been created empty.
  if (dayCount < 1) common::stopWithNotice(kBadDayCount);
  const bool market = ticker == kMarketTicker;
  const std::string fileName = *fileOfTicker(ticker);
  const FileEnd end = endOf(fileName, market ? common::kMarketFields : common::kStockFields);
  std::optional<double> lastDate = end.lastDate;
  TradingDay day;
  MarketDay marketDay;
  for (int i = 1; i <= dayCount; ++i) {
    if (market) {
      readOrderedMarketDay(marketDay, lastDate);
      appendMarketDay(files, kStockFileChannel, marketDay);
      noteAppended(ticker, i, marketDay.date);
      lastDate = readBack(common::listForm(marketDay.date));
    } else {
      readStockDay(i, day, lastDate);
      appendDay(files, day);
      noteAppended(ticker, i, day.date);
      lastDate = readBack(day.date, kDateColumn);
    }
    common::printText(" ", common::Ending::Line);
  }
  common::printText(ticker + std::string(kEndMark), common::Ending::Line);
  common::printText(" ", common::Ending::Line);
  // The days beyond a run's reach would never be seen by one.
  if (const int records = end.records + dayCount; records > common::kMaxRunDays) {
    common::printText(fileName + " " + common::beyondRunText(records), common::Ending::Line);
  }
  files.closeAll();
}

}  // namespace appender
