/*
 * Asks for one day of market figures on the console and writes such a day to an open channel.
 */
#include "appender/market_days.h"

#include <string_view>

#include "common/console.h"

namespace appender {
namespace {

constexpr std::string_view kEnterMarketData =
    "PLEASE ENTER THE FOLLOWING MARKET DATA SEPARATED BY COMMAS.";
constexpr std::string_view kMarketFields = "YYMMDD,   S&P 400 INDUSTRIALS CLOSE,   ARMS INDEX";

}  // namespace

void readMarketDay(MarketDay& day) {
  common::printText(kEnterMarketData, common::Ending::Line);
  common::printText(kMarketFields, common::Ending::Line);
  // The addresses follow the order of kMarketFields, so the prompt and this list must be changed
  // together; appendMarketDay writes in that order too.
  common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                    {&day.date, &day.index, &day.armsIndex});
}

void appendMarketDay(common::Files& files, int channel, const MarketDay& day) {
  files.writeList(channel, {day.date, day.index, day.armsIndex});
}

}  // namespace appender
