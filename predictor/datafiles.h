#pragma once

#include <cstdint>

#include "common/textfiles.h"

namespace predictor {

inline constexpr int kMarketChannel = 1;
inline constexpr int kResultChannel = 4;
inline constexpr int kStockChannel = 8;

struct MarketRecord {
  double mktDate = 0;
  double indexClose = 0;  // mktIndexA: the close of the market index
  double armsIndex = 0;   // mktIndexB: the Arms trading index
};

struct StockRecord {
  double stkDate = 0;
  double stkOpen = 0;
  double stkHigh = 0;
  double stkLow = 0;
  double stkClose = 0;
  double stkVolume = 0;
};

// The next three fields of the market file (channel 1), record `record` of
// the file. Stops the program with a notice that names the file and the
// record when they are not there or a field is not a number; a date that a
// single-precision chart date cannot hold is refused as too large.
MarketRecord readMarketRecord(common::Files& files, int record);
// The next six fields of the stock file (channel 8), checked in the same way;
// the date and the four prices must fit single precision, as the day's
// Price and the chart's date do.
StockRecord readStockRecord(common::Files& files, int record);
// One result line on channel 4: N, SP.yymmdd, Price, Per.diff, Los, Ratio.
void writeResultLine(common::Files& files, std::int16_t n, double mktDate, float price,
                     float perDiff, float los, float ratio);

}  // namespace predictor
