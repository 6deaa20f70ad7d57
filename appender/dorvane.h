#pragma once

#include "common/textfiles.h"

namespace appender {

// The whole of Dorvane: help text, the day count and the ticker, then one
// appended line of the stock file per typed day. A day whose values do not
// fit the columns of the stock line, whose date is not after the file's last
// date, or whose high is below its low is refused with a line that says why
// and asked again. A day count below 1 stops the program with "Subscript out
// of range"; a failed write stops it with the file error; input that ends
// while a day is owed after a refused line stops it too (status 1).
void dorvaneMain(common::Files& files);

}  // namespace appender
