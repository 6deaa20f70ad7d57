#pragma once

#include <string>

#include "appender/import.h"
#include "appender/update.h"

namespace appender {

// What dorvane's command line asks for.
struct DorvaneCommand {
  enum class Mode { Interactive, Help, Version, Import, Update, Check, BadArgument };
  Mode mode = Mode::Interactive;
  ImportOptions import;  // for Import
  UpdateOptions update;  // for Update
  std::string error;     // for BadArgument: the line for standard error
};

DorvaneCommand readCommandLine(int argc, char** argv);

// Carries out every mode but Interactive; returns the exit status.
int runCommand(const DorvaneCommand& command);

}  // namespace appender
