#include "predictor/dumps.h"

#include "common/textfiles.h"

namespace predictor {

void dumpRegressionSet(const Window& priceWin, const Window& timeWin, const Window& lagPriceWin,
                       const Window& indexBWin, const Window& indexAWin, const Window& closeWin) {
  common::openFile("V6C9.DAT", common::FileMode::Output, kRegressionDumpChannel);
  for (int k = 0; k < kWindowLength - 1; ++k) {
    common::writeList(kRegressionDumpChannel,
                      {priceWin[k], timeWin[k + 1], lagPriceWin[k + 1], indexBWin[k + 1],
                       indexAWin[k + 1], closeWin[k + 1]});
  }
}

void dumpLastSet(const History& e, const Window& h) {
  common::openFile("V2C9.DAT", common::FileMode::Output, kLastSetDumpChannel);
  for (int k = 0; k < kWindowLength - 1; ++k) {
    common::writeList(kLastSetDumpChannel, {e[k], h[k + 1]});
  }
}

}  // namespace predictor
