#include "predictor/stocktable.h"

namespace predictor {

void showStockTable() {}

}  // namespace predictor
