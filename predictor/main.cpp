#include <memory>

#include "common/program.h"
#include "platform/system_printer.h"
#include "predictor/menu.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: tollan [--help | --version]\n"
    "Predicts the next day's average price of a stock from its file TICKER.ARM\n"
    "and the market file SPIN.ARM in the current directory. Choose 4 in the menu\n"
    "to quit; Ctrl-C ends the program at any time with its files closed. Esc or Q\n"
    "leaves the pages and the listing. Keys may come through a pipe: input that\n"
    "ends anywhere but at the menu exits with status 1.\n";
}

int main(int argc, char** argv) {
  int status = common::handleArguments(argc, argv, "tollan", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  std::unique_ptr<platform::Printer> printer = platform::makeSystemPrinter();
  return common::runProgram(*driver, printer.get(), "Tollan  ", predictor::tollanMain);
}
