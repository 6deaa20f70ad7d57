#include "predictor/run.h"

namespace predictor {

void runPrediction() {}

}  // namespace predictor
