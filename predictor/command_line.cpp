#include "predictor/command_line.h"

#include <optional>
#include <string_view>

#include "common/options.h"

namespace predictor {
namespace {

constexpr std::string_view kProgram = "tollan";

constexpr common::OptionSpec kOptions[] = {
    {"help", 'h'},
    {"version", 'V'},
    {"run"},
    {"csv"},
};

constexpr std::string_view kUsage =
    "Usage: tollan [-h | --help | -V | --version]\n"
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

TollanCommand commandFor(TollanCommand::Mode mode) {
  TollanCommand command;
  command.mode = mode;
  return command;
}

TollanCommand badArgument(std::string message) {
  TollanCommand command = commandFor(TollanCommand::Mode::BadArgument);
  command.error = std::move(message);
  return command;
}

}  // namespace

TollanCommand readCommandLine(int argc, char** argv) {
  using Mode = TollanCommand::Mode;
  const common::OptionsRead read = common::readOptions(argc, argv, kOptions);
  if (!read.ok()) return badArgument(read.error);
  const common::CommandLine& line = read.line;
  if (line.empty()) return {};
  for (std::string_view alone : {"help", "version"}) {
    if (!line.has(alone)) continue;
    if (std::optional<std::string> error = line.aloneError(alone)) return badArgument(*error);
    return commandFor(alone == "help" ? Mode::Help : Mode::Version);
  }
  if (line.has("run")) {
    TollanCommand command = commandFor(Mode::Run);
    command.batch.tickers = line.operands;
    command.batch.csv = line.has("csv");
    return command;
  }
  if (line.has("csv")) return badArgument("--csv goes with --run");
  return badArgument("unknown argument '" + line.operands.front() + "'");
}

int runCommand(const TollanCommand& command) {
  switch (command.mode) {
    case TollanCommand::Mode::Help:
      return common::printHelp(kProgram, kUsage);
    case TollanCommand::Mode::Version:
      return common::printVersion(kProgram);
    case TollanCommand::Mode::Run:
      return runBatchCommand(command.batch);
    case TollanCommand::Mode::BadArgument:
      return common::usageError(kProgram, command.error);
    case TollanCommand::Mode::Interactive:
      break;
  }
  return 0;
}

}  // namespace predictor
