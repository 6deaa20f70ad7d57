#include "model/lag_windows.h"

#include <cstddef>
#include <cstring>

namespace model {
namespace {

// Every value is read before any is written, through a copy held in registers: a loop of copies
// would become a call of memmove for each window, several a day.
template <std::size_t n>
[[gnu::always_inline]] inline void shiftOneDay(std::array<double, n>& window) {
  double kept[n - 1];
  std::memcpy(kept, window.data(), sizeof kept);
  std::memcpy(window.data() + 1, kept, sizeof kept);
}

}  // namespace

void shiftWindows(RegressionWindows& w) {
  shiftOneDay(w.priceWin);
  shiftOneDay(w.lagPriceWin);
  shiftOneDay(w.armsIndexWin);
  shiftOneDay(w.indexCloseWin);
  shiftOneDay(w.closeWin);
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
