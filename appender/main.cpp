#include <memory>
#include <string_view>

#include "appender/dorvane.h"
#include "common/program.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: dorvane [--help | --version]\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (FMC, GHV, CNF, SHN, LIT or DGN), one line per trading day, in the\n"
    "layout that tollan reads. A day that does not fit the line's columns, is not\n"
    "after the file's last date or has its high below its low is asked again.\n"
    "Each finished day is in the file at once; Ctrl-C ends the program at any time\n"
    "and keeps the days already entered.\n";
}

int main(int argc, char** argv) {
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
