#pragma once

#include <string_view>

#include "platform/machine.h"

namespace common {

// Runs a whole program on a fresh machine: the body, then every file closed.
// Returns the exit status: 0 normal end, 1 stop after an error, 130 Ctrl-C.
int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               void (*body)());

// Handles --help and --version; returns -1 when the program should run, or the
// exit status to end with.
int handleArguments(int argc, char** argv, std::string_view program, std::string_view usage);

}  // namespace common
