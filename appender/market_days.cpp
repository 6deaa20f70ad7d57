/*
 * Prompts for one trading day, turns a typed date into the yymmdd number the market file holds,
 * and appends a day to an open channel. The date leaves readMarketDay as text and typedDate gives
 * either its number or a refusal, so the caller has to store that number in the day before
 * appendMarketDay writes it.
 */
#include "appender/market_days.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include "appender/price_csv.h"
#include "common/console.h"
#include "common/numbers.h"

namespace appender {
namespace {

constexpr std::string_view kEnterMarketData =
    "PLEASE ENTER THE FOLLOWING MARKET DATA SEPARATED BY COMMAS.";
constexpr std::string_view kMarketFields = "YYMMDD,   S&P 400 INDUSTRIALS CLOSE,   ARMS INDEX";
constexpr std::string_view kNotADate = " is not a date as yymmdd, yyyymmdd or yyyy-mm-dd.";

}  // namespace

std::optional<double> typedDate(std::string_view typed, std::string& refusal) {
  const std::size_t start = typed.find_first_not_of(' ');
  typed = start == std::string_view::npos ? std::string_view() : typed.substr(start);
  // For an empty text find_last_not_of gives npos, and npos + 1 wraps to 0, so it stays empty.
  typed = typed.substr(0, typed.find_last_not_of(' ') + 1);
  const bool digits = !typed.empty() && std::all_of(typed.begin(), typed.end(),
                                                    [](char ch) { return ch >= '0' && ch <= '9'; });
  const bool dashed = typed.size() == 10 && typed[4] == '-' && typed[7] == '-';
  if ((digits && typed.size() == 8) || dashed) {
    // The remainder drops the century: 19940714 becomes 940714.
    if (const std::optional<int> date = parseDate(typed)) return *date % 1000000;
    refusal = "The date " + std::string(typed) + " is not a day of the calendar.";
    return std::nullopt;
  }
  const common::NumberScan number = common::scanNumber(typed, common::NumberType::Double);
  if (!typed.empty() && number.found && number.end == typed.size() && !number.outOfRange) {
    return std::get<double>(number.value);
  }
  refusal = "The date " + std::string(typed) + std::string(kNotADate);
  return std::nullopt;
}

std::string readMarketDay(MarketDay& day) {
  common::printText(kEnterMarketData, common::Ending::Line);
  common::printText(kMarketFields, common::Ending::Line);
  std::string date;
  // Only the two figures go into the day, and day.date keeps its old value; the date is taken as
  // text so that 1994-07-14 can be typed.
  common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                    {&date, &day.index, &day.armsIndex});
  return date;
}

void appendMarketDay(common::Files& files, int channel, const MarketDay& day) {
  files.writeList(channel, {day.date, day.index, day.armsIndex});
}

}  // namespace appender
