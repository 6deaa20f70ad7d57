#pragma once

#include <string_view>

#include "model/lag_windows.h"

namespace model {

// Corrects entry 0 of both windows for every dividend of the ticker whose ex-dividend date is on or
// before stkDate. Returns the split message of exactly that date (the caller prints it at row 24,
// column 1), or an empty view. A ticker not in the table is left unchanged.
std::string_view applyAdjustments(std::string_view ticker, double stkDate, Window& priceWin,
                                  Window& closeWin);

}  // namespace model
