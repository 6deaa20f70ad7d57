#include <memory>
#include <string_view>

#include "appender/dorvane.h"
#include "common/program.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: dorvane [--help | --version]\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (any stock file there; FMC, GHV, CNF, SHN, LIT and DGN also start a\n"
    "new one), one line per trading day, in the layout that tollan reads. The\n"
    "ticker SPIN appends days of the market file SPIN.ARM instead. Each finished\n"
    "day is in the file at once; Ctrl-C ends the program at any time and keeps the\n"
    "days already entered. A last line says what was appended.\n";
}

int main(int argc, char** argv) {
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
