#pragma once

namespace predictor {

void showStockTable();

}  // namespace predictor
