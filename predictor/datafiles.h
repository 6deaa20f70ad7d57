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

// The next three fields of the market file (channel 1); stops the program
// with "Input past end of file" when they are not there.
MarketRecord readMarketRecord(common::Files& files);
// The next six fields of the stock file (channel 8).
StockRecord readStockRecord(common::Files& files);
// One result line on channel 4: N, SP.yymmdd, Price, Per.diff, Los, Ratio.
void writeResultLine(common::Files& files, std::int16_t n, double mktDate, float price,
                     float perDiff, float los, float ratio);

}  // namespace predictor
