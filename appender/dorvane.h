#pragma once

#include "common/textfiles.h"

namespace appender {

// The whole of Dorvane: help text, the day count and the ticker, then one
// appended line of the stock file per typed day. A day whose values do not
// fit the columns of the stock line, whose date is not after the file's last
// date, or whose high is below its low is refused with a line that says why
// and asked again (for the market file SPIN only the order of the dates is
// checked). A day count below 1 stops the program with "Subscript out of
// range"; a failed write stops it with the file error; a stock file that
// Tollan could not read stops it before anything is appended.
void dorvaneMain(common::Files& files);

}  // namespace appender
