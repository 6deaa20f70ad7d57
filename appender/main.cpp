#include <unistd.h>

#include <memory>
#include <string_view>

#include "appender/dorvane.h"
#include "common/program.h"
#include "platform/stream_driver.h"
#include "platform/terminal_driver.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: dorvane [--help | --version]\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (FMC, GHV, CNF, SHN, LIT or DGN), one line per trading day, in the\n"
    "layout that tollan reads. Each finished day is in the file at once; Ctrl-C\n"
    "ends the program at any time and keeps the days already entered.\n";
}

int main(int argc, char** argv) {
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  // Piped input or output gets a plain transcript; only a terminal on both sides is drawn.
  std::unique_ptr<platform::Driver> driver = (::isatty(0) && ::isatty(1))
                                                 ? platform::makeTerminalDriver()
                                                 : std::make_unique<platform::StreamDriver>(0, 1);
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
