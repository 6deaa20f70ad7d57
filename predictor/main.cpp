#include <memory>
#include <optional>

#include "common/program.h"
#include "platform/system_printer.h"
#include "predictor/batch.h"
#include "predictor/menu.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: tollan [-h | --help | --version]\n"
    "       tollan --run [--csv] [TICKER...]\n"
    "Predicts the next day's average price of a stock from its file TICKER.ARM\n"
    "and the market file SPIN.ARM in the current directory. Choose 4 in the menu\n"
    "to quit; Ctrl-C ends the program at any time with its files closed. Esc or Q\n"
    "leaves the pages and the listing. Keys may come through a pipe: input that\n"
    "ends anywhere but at the menu exits with status 1.\n"
    "The chart shows in a window, as an image in kitty's protocol or as a sixel\n"
    "image, or in the terminal's cells; TOLLAN_CHART=window, kitty, sixel, cells\n"
    "or plain chooses one.\n"
    "\n"
    "  --run    run the prediction of menu choice 2 for each TICKER (default: every\n"
    "           stock file with as many days as SPIN.ARM), without the dialogue and\n"
    "           the chart; writes TICKER.DAT as the menu's run does and prints one\n"
    "           line per ticker, highest average ratio first. Exit status 0 only\n"
    "           when every ticker ran to the end of its data.\n"
    "  --csv    with --run: print the table as CSV with a header line\n\n"
    "The manual page tollan(1) tells more: man tollan\n";
}

int main(int argc, char** argv) {
  if (std::optional<int> batch = predictor::batchCommand(argc, argv)) return *batch;
  int status = common::handleArguments(argc, argv, "tollan", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  std::unique_ptr<platform::Printer> printer = platform::makeSystemPrinter();
  return common::runProgram(*driver, printer.get(), "Tollan  ", predictor::tollanMain);
}
