#include "appender/dorvane.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appender/market_days.h"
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

// The stock line: date, four prices and the volume, 56 columns in all.
constexpr std::string_view kDateTemplate = "######";
constexpr std::string_view kPriceTemplate = "   ###.###";
constexpr std::string_view kVolumeTemplate = "   #######";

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
  const std::string name = ticker + std::string(common::kStockFileExtension);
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
    common::printText(common::noStockFileMessage(ticker + std::string(common::kStockFileExtension),
                                                 common::stockTickersHere(), kRefusalLength),
                      common::Ending::Line);
    common::printText(kOtherChoices, common::Ending::Line);
  }
}

// What is left on the terminal at the end: the file, how many days went into
// it and the last of their dates.
void noteAppended(const std::string& ticker, int days, float lastDate) {
  const std::string file = ticker == kMarketTicker
                               ? std::string(common::kMarketFileName)
                               : ticker + std::string(common::kStockFileExtension);
  std::string line =
      "Appended " + std::to_string(days) + (days == 1 ? " day" : " days") + " to " + file;
  if (days > 0) line += ", last date " + common::listForm(lastDate);
  common::setClosingLine(line + ".");
}

struct TradingDay {
  float date = 0;
  float open = 0;
  float high = 0;
  float low = 0;
  float close = 0;
  float volume = 0;
};

void readDay(int dayNumber, TradingDay& day) {
  common::printText(kEnterData, common::Ending::Line);
  if (dayNumber == 1) {
    common::printText(kFirstDayFields, common::Ending::Line);
    common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                      {&day.date, &day.open, &day.high, &day.low, &day.close, &day.volume});
    return;
  }
  // Only the first day's open is typed; later days open at the close before.
  day.open = day.close;
  common::printText(kLaterDayFields, common::Ending::Line);
  common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                    {&day.date, &day.high, &day.low, &day.close, &day.volume});
}

void appendDay(common::Files& files, const TradingDay& day) {
  files.writeTemplate(kStockFileChannel, kDateTemplate, {day.date}, common::Ending::Stay);
  files.writeTemplate(kStockFileChannel, kPriceTemplate, {day.open, day.high, day.low, day.close},
                      common::Ending::Stay);
  files.writeTemplate(kStockFileChannel, kVolumeTemplate, {day.volume}, common::Ending::Line);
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
  TradingDay day;
  MarketDay marketDay;
  for (int i = 1; i <= dayCount; ++i) {
    if (ticker == kMarketTicker) {
      readMarketDay(marketDay);
      appendMarketDay(files, kStockFileChannel, marketDay);
      noteAppended(ticker, i, marketDay.date);
    } else {
      readDay(i, day);
      appendDay(files, day);
      noteAppended(ticker, i, day.date);
    }
    common::printText(" ", common::Ending::Line);
  }
  common::printText(ticker + std::string(kEndMark), common::Ending::Line);
  common::printText(" ", common::Ending::Line);
  files.closeAll();
}

}  // namespace appender
