/*
 * Moves one record at a time between numbered text channels and plain structs. The readers rely on
 * the channel's own position, so calls must follow the order of the file; the record number does
 * not select what is read.
 */
#include "predictor/datafiles.h"

#include "common/textfiles.h"

namespace predictor {

namespace {
using common::NumberType;
}

MarketRecord readMarketRecord(common::Files& files, int record) {
  MarketRecord r;
  // Each read takes the next field, so these statements must stay in file order.
  r.mktDate = files.readNumber(kMarketChannel, record, NumberType::Single);
  r.indexClose = files.readNumber(kMarketChannel, record);
  r.armsIndex = files.readNumber(kMarketChannel, record);
  return r;
}

StockRecord readStockRecord(common::Files& files, int record) {
  StockRecord r;
  r.stkDate = files.readNumber(kStockChannel, record, NumberType::Single);
  r.stkOpen = files.readNumber(kStockChannel, record, NumberType::Single);
  r.stkHigh = files.readNumber(kStockChannel, record, NumberType::Single);
  r.stkLow = files.readNumber(kStockChannel, record, NumberType::Single);
  r.stkClose = files.readNumber(kStockChannel, record, NumberType::Single);
  // Volume is read without the single-precision limit set on the fields above.
  r.stkVolume = files.readNumber(kStockChannel, record);
  return r;
}

void writeResultLine(common::Files& files, std::int16_t n, double mktDate, float price,
                     float perDiff, float los, float ratio) {
  files.writeList(kResultChannel, {n, mktDate, price, perDiff, los, ratio});
}

}  // namespace predictor
