#pragma once

#include "common/textfiles.h"

namespace appender {

// The whole of Dorvane: help text, the day count and the ticker, then one
// appended line of the stock file per typed day. A day count below 1 stops
// the program with "Subscript out of range"; a failed write stops it with the
// file error.
void dorvaneMain(common::Files& files);

}  // namespace appender
