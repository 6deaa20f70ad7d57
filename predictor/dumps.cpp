/*
 * Writes two small tables of a run's last windows to files of their own, one line per case. Each
 * function opens its file for output and leaves it open.
 */
#include "predictor/dumps.h"

#include "common/textfiles.h"

namespace predictor {

void dumpRegressionSet(const model::RegressionWindows& w, common::Files& files) {
  files.openFile(kRegressionDumpFile, common::FileMode::Output, kRegressionDumpChannel);
  // The price at k is paired with the values at k + 1, so the loop stops one short of the window
  // length: nine cases from ten places.
  for (int k = 0; k < model::kWindowLength - 1; ++k) {
    files.writeList(kRegressionDumpChannel,
                    {w.priceWin[k], w.timeWin[k + 1], w.lagPriceWin[k + 1], w.armsIndexWin[k + 1],
                     w.indexCloseWin[k + 1], w.closeWin[k + 1]});
  }
}

void dumpLastSet(const model::History& actualPrices, const model::Window& predictions,
                 common::Files& files) {
  files.openFile(kLastSetDumpFile, common::FileMode::Output, kLastSetDumpChannel);
  for (int k = 0; k < model::kWindowLength - 1; ++k) {
    // The two arrays are offset by one: actual price 0 stands beside prediction 1, and so on up to
    // 8 and 9.
    files.writeList(kLastSetDumpChannel, {actualPrices[k], predictions[k + 1]});
  }
}

}  // namespace predictor
