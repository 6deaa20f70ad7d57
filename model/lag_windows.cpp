#include "model/lag_windows.h"

#include <cstddef>
#include <iterator>

namespace model {
namespace {

// Four doubles moved at once, from any double of a window.
using FourDoubles = double
    __attribute__((vector_size(4 * sizeof(double)), __may_alias__, aligned(alignof(double))));

// Every value is read before any is written, four at a time in registers: a loop of copies
// would become a call of memmove for each window, several a day.
template <std::size_t n>
[[gnu::always_inline]] inline void shiftOneDay(std::array<double, n>& window) {
  constexpr std::size_t kFours = (n - 1) / 4;
  FourDoubles fours[kFours];
  double rest[n - 1 - 4 * kFours];
  for (std::size_t i = 0; i < kFours; ++i) {
    fours[i] = *reinterpret_cast<const FourDoubles*>(window.data() + 4 * i);
  }
  for (std::size_t i = 0; i < std::size(rest); ++i) rest[i] = window[4 * kFours + i];
  for (std::size_t i = 0; i < kFours; ++i) {
    *reinterpret_cast<FourDoubles*>(window.data() + 1 + 4 * i) = fours[i];
  }
  for (std::size_t i = 0; i < std::size(rest); ++i) window[4 * kFours + 1 + i] = rest[i];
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
