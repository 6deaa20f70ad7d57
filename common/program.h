#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/textfiles.h"
#include "platform/machine.h"

namespace common {

// The body of a program: everything it does, on the files the program owns.
using ProgramBody = std::function<void(Files&)>;

// Runs a whole program on a fresh machine: the body, then every file closed.
// A stop prints its notice here, naming the module ("Tollan  ", "Dorvane ").
// Returns the exit status: 0 normal end, 1 stop after an error or input that
// ended in the middle of a dialogue (reported in one line to the driver), 130
// Ctrl-C. The machine's closing line, if the body set one, is left on the
// terminal after the driver has given it back.
int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               const ProgramBody& body);

// The same for a program that opens no file.
int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               void (*body)());

// The driver for standard input and output; platform/driver_choice.h says which and why.
std::unique_ptr<platform::Driver> makeConsoleDriver();

}  // namespace common
