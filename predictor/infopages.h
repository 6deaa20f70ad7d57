#pragma once

namespace predictor {

// Menu choice 3: six pages about the method, each ended by a key press; Esc
// or Q at any page leaves the rest. Returns with the screen cleared in white
// on black.
void showInformation();

}  // namespace predictor
