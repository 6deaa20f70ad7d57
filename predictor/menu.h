#pragma once

#include "common/textfiles.h"
#include "predictor/run_state.h"

namespace predictor {

// The whole of Tollan: the banner once, then the main menu until choice 4.
void tollanMain(common::Files& files);
// The same, with the state of each run in `run`, where the latest stays for a caller to look at.
void runMenu(common::Files& files, RunState& run);

}  // namespace predictor
