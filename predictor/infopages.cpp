#include "predictor/infopages.h"

namespace predictor {

void showInformation() {}

}  // namespace predictor
