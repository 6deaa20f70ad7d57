#pragma once

#include <string>

#include "predictor/batch_command.h"

namespace predictor {

// What tollan's command line asks for.
struct TollanCommand {
  enum class Mode { Interactive, Help, Version, Run, Chart, BadArgument };
  Mode mode = Mode::Interactive;
  BatchRequest batch;  // for Run and Chart
  std::string error;   // for BadArgument: the line for standard error
};

TollanCommand readCommandLine(int argc, char** argv);

// Carries out every mode but Interactive; returns the exit status.
int runCommand(const TollanCommand& command);

}  // namespace predictor
