#pragma once

namespace predictor {

void runPrediction();

}  // namespace predictor
