#include <memory>
#include <optional>
#include <string_view>

#include "appender/check.h"
#include "appender/dorvane.h"
#include "appender/import.h"
#include "common/program.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: dorvane [--help | --version]\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (FMC, GHV, CNF, SHN, LIT or DGN), one line per trading day, in the\n"
    "layout that tollan reads. Each finished day is in the file at once; Ctrl-C\n"
    "ends the program at any time and keeps the days already entered.\n";
}

int main(int argc, char** argv) {
  if (std::optional<int> status = appender::importCommand(argc, argv)) return *status;
  if (std::optional<int> status = appender::checkCommand(argc, argv)) return *status;
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
