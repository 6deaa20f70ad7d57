#include "predictor/datafiles.h"

#include "common/textfiles.h"

namespace predictor {

MarketRecord readMarketRecord() {
  MarketRecord r;
  r.mktDate = common::readNumber(kMarketChannel);
  r.mktIndexA = common::readNumber(kMarketChannel);
  r.mktIndexB = common::readNumber(kMarketChannel);
  return r;
}

StockRecord readStockRecord() {
  StockRecord r;
  r.stkDate = common::readNumber(kStockChannel);
  r.stkOpen = common::readNumber(kStockChannel);
  r.stkHigh = common::readNumber(kStockChannel);
  r.stkLow = common::readNumber(kStockChannel);
  r.stkClose = common::readNumber(kStockChannel);
  r.stkVolume = common::readNumber(kStockChannel);
  return r;
}

void writeResultLine(std::int16_t n, double mktDate, float price, float perDiff, float los,
                     float ratio) {
  common::writeList(kResultChannel, {n, mktDate, price, perDiff, los, ratio});
}

}  // namespace predictor
