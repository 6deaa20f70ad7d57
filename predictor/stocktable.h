#pragma once

namespace predictor {

// Menu choice 1: the stock list and the p-value table, three pages each ended
// by a key press; Esc or Q at any page leaves the rest. Returns with the
// screen cleared in white on black.
void showStockTable();

}  // namespace predictor
