#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/textfiles.h"

namespace appender {

// A date as typed: yymmdd, yyyymmdd or yyyy-mm-dd, as the yymmdd the files
// hold; nothing, with the refusal that quotes the typed text, for anything
// else or a day that is not in the calendar.
std::optional<double> typedDate(std::string_view typed, std::string& refusal);

// One trading day of the market file SPIN.ARM: the date, the market index and
// the Arms trading index.
struct MarketDay {
  float date = 0;
  float index = 0;
  float armsIndex = 0;
};

// Asks for the day's three values on one line, separated by commas; a line
// whose figures do not read as two numbers is asked again. Returns the date
// as typed, which `typedDate` takes apart.
std::string readMarketDay(MarketDay& day);
// Appends the day in the market file's layout: the three numbers in the list
// form, for example 940714,540.25,.85, then CR LF.
void appendMarketDay(common::Files& files, int channel, const MarketDay& day);

}  // namespace appender
