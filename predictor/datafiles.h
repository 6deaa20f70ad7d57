#pragma once

#include <cstdint>

namespace predictor {

inline constexpr int kMarketChannel = 1;
inline constexpr int kResultChannel = 4;
inline constexpr int kStockChannel = 8;

struct MarketRecord {
  double mktDate = 0;
  double mktIndexA = 0;
  double mktIndexB = 0;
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
MarketRecord readMarketRecord();
// The next six fields of the stock file (channel 8).
StockRecord readStockRecord();
// One result line on channel 4: N, SP.yymmdd, Price, Per.diff, Los, Ratio.
void writeResultLine(std::int16_t n, double mktDate, float price, float perDiff, float los,
                     float ratio);

}  // namespace predictor
