#include "predictor/datafiles.h"

#include "common/textfiles.h"

namespace predictor {

MarketRecord readMarketRecord(common::Files& files) {
  MarketRecord r;
  r.mktDate = files.readNumber(kMarketChannel);
  r.indexClose = files.readNumber(kMarketChannel);
  r.armsIndex = files.readNumber(kMarketChannel);
  return r;
}

StockRecord readStockRecord(common::Files& files) {
  StockRecord r;
  r.stkDate = files.readNumber(kStockChannel);
  r.stkOpen = files.readNumber(kStockChannel);
  r.stkHigh = files.readNumber(kStockChannel);
  r.stkLow = files.readNumber(kStockChannel);
  r.stkClose = files.readNumber(kStockChannel);
  r.stkVolume = files.readNumber(kStockChannel);
  return r;
}

void writeResultLine(common::Files& files, std::int16_t n, double mktDate, float price,
                     float perDiff, float los, float ratio) {
  files.writeList(kResultChannel, {n, mktDate, price, perDiff, los, ratio});
}

}  // namespace predictor
