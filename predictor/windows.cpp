#include "predictor/windows.h"

#include <cstddef>

namespace predictor {
namespace {

// Copies from the top down so that every value is read before it is overwritten.
template <std::size_t n>
void shiftOneDay(std::array<double, n>& window) {
  for (std::size_t k = n - 1; k >= 1; --k) window[k] = window[k - 1];
}

}  // namespace

void shiftWindows(Window& priceWin, Window& lagPriceWin, Window& indexBWin, Window& indexAWin,
                  Window& closeWin) {
  for (int k = kWindowLength - 1; k >= 1; --k) {
    priceWin[k] = priceWin[k - 1];
    lagPriceWin[k] = lagPriceWin[k - 1];
    indexBWin[k] = indexBWin[k - 1];
    indexAWin[k] = indexAWin[k - 1];
    closeWin[k] = closeWin[k - 1];
  }
}

void shiftE(History& e) { shiftOneDay(e); }

void shiftH(Window& h) { shiftOneDay(h); }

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

}  // namespace predictor
