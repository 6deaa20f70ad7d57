#pragma once

namespace predictor {

// The whole of Tollan: the banner once, then the main menu until choice 4.
void tollanMain();

}  // namespace predictor
