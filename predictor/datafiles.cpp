/*
 * Moves single records between the program's data files and its structs. Both readers hand a table
 * of number types to readNumbers and then name the fields by position; the writer passes one day's
 * results to writeDayLine. The channels must be open before the calls.
 */
#include "predictor/datafiles.h"

#include <iterator>

#include "common/textfiles.h"

namespace predictor {

namespace {
using common::NumberType;
}

MarketRecord readMarketRecord(common::Files& files, int record) {
  // The table gives both the number of fields and the type each is checked against, so its order
  // must match the columns of the file and the indexes in the return below.
  static constexpr NumberType kRanges[] = {NumberType::Single, NumberType::Double,
                                           NumberType::Double};
  double fields[std::size(kRanges)];
  files.readNumbers(kMarketChannel, record, kRanges, fields);
  return {.mktDate = fields[0], .indexClose = fields[1], .armsIndex = fields[2]};
}

StockRecord readStockRecord(common::Files& files, int record) {
  static constexpr NumberType kRanges[] = {NumberType::Single, NumberType::Single,
                                           NumberType::Single, NumberType::Single,
                                           NumberType::Single, NumberType::Double};
  double fields[std::size(kRanges)];
  files.readNumbers(kStockChannel, record, kRanges, fields);
  return {.stkDate = fields[0],
          .stkOpen = fields[1],
          .stkHigh = fields[2],
          .stkLow = fields[3],
          .stkClose = fields[4],
          .stkVolume = fields[5]};
}

void writeResultLine(common::Files& files, std::int16_t n, double mktDate, float price,
                     float perDiff, float los, float ratio) {
  // All four are floats, so a swapped pair would still compile; this order is the column order of
  // the result file.
  const float singles[] = {price, perDiff, los, ratio};
  files.writeDayLine(kResultChannel, n, mktDate, singles);
}

}  // namespace predictor
