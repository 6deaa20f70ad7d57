#pragma once

namespace predictor {

void showInformation();

}  // namespace predictor
