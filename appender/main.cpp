#include <memory>
#include <string_view>

#include "appender/dorvane.h"
#include "common/program.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: dorvane [-h | --help | --version]\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (FMC, GHV, CNF, SHN, LIT or DGN), one line per trading day, in the\n"
    "layout that tollan reads. Each finished day is in the file at once; Ctrl-C\n"
    "ends the program at any time and keeps the days already entered.\n"
    "The manual page dorvane(1) tells more: man dorvane\n";
}

int main(int argc, char** argv) {
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
