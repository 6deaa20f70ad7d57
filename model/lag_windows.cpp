#include "model/lag_windows.h"

#include <cstddef>

namespace model {
namespace {

// Copies from the top down so that every value is read before it is overwritten.
template <std::size_t n>
void shiftOneDay(std::array<double, n>& window) {
  for (std::size_t k = n - 1; k >= 1; --k) window[k] = window[k - 1];
}

}  // namespace

void shiftWindows(RegressionWindows& w) {
  for (int k = kWindowLength - 1; k >= 1; --k) {
    w.priceWin[k] = w.priceWin[k - 1];
    w.lagPriceWin[k] = w.lagPriceWin[k - 1];
    w.armsIndexWin[k] = w.armsIndexWin[k - 1];
    w.indexCloseWin[k] = w.indexCloseWin[k - 1];
    w.closeWin[k] = w.closeWin[k - 1];
  }
}

void shiftE(History& actualPrices) { shiftOneDay(actualPrices); }

void shiftH(Window& predictions) { shiftOneDay(predictions); }

const Window& timeFactors() {
  // Powers of the single-precision 1.05 (1.0499999523162842), each rounded once to double.
  static constexpr Window kTimeFactors = {
      1.551327581923541,  1.4774549070229344,
      1.407099975351133,  1.3400952754779574,
      1.2762812727007533, 1.2155060292005688,
      1.157624842286117,  1.102499899864199,
      1.0499999523162842, 1.0,
  };
  return kTimeFactors;
}

}  // namespace model
