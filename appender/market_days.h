#pragma once

#include "common/textfiles.h"

namespace appender {

// One trading day of the market file SPIN.ARM: the date, the market index and
// the Arms trading index.
struct MarketDay {
  float date = 0;
  float index = 0;
  float armsIndex = 0;
};

// Asks for the day's three values on one line, separated by commas; a line
// that does not read as three numbers is asked again.
void readMarketDay(MarketDay& day);
// Appends the day in the market file's layout: the three numbers in the list
// form, for example 940714,540.25,.85, then CR LF.
void appendMarketDay(common::Files& files, int channel, const MarketDay& day);

}  // namespace appender
