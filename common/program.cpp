#include "common/program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/textfiles.h"
#include "platform/stream_driver.h"
#include "platform/terminal_driver.h"

namespace common {

int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               void (*body)()) {
  platform::resetMachine(driver, printer);
  setModuleName(moduleName);
  closeAllQuietly();
  int status = 0;
  try {
    body();
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
  }
  // Whatever ended the program, finished records reach their files.
  closeAllQuietly();
  driver.shutdown(platform::machine());
  return status;
}

std::unique_ptr<platform::Driver> makeConsoleDriver() {
  if (::isatty(0) && ::isatty(1)) return platform::makeTerminalDriver();
  return std::make_unique<platform::StreamDriver>(0, 1);
}

int handleArguments(int argc, char** argv, std::string_view program, std::string_view usage) {
  if (argc <= 1) return -1;
  std::string arg = argv[1];
  if (argc == 2 && arg == "--help") {
    std::printf("%.*s", static_cast<int>(usage.size()), usage.data());
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    std::printf("%.*s 1.0.0\n", static_cast<int>(program.size()), program.data());
    return 0;
  }
  std::fprintf(stderr, "%.*s: unknown argument '%s' (try --help)\n",
               static_cast<int>(program.size()), program.data(), arg.c_str());
  return 2;
}

}  // namespace common
