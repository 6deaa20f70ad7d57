#include "predictor/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "common/options.h"

namespace predictor {
namespace {

constexpr std::string_view kProgram = "tollan";

constexpr common::OptionSpec kOptions[] = {
    {"help", 'h'}, {"version", 'V'}, {"run"}, {"csv"}, {"sort", 0, true},
};

struct NamedOrder {
  std::string_view name;
  BatchOrder order;
};
constexpr NamedOrder kOrders[] = {{"hits", BatchOrder::Hits},
                                  {"error", BatchOrder::Error},
                                  {"ratio", BatchOrder::Ratio},
                                  {"ticker", BatchOrder::Ticker}};

constexpr std::string_view kUsage =
    "Usage: tollan [-h | --help | -V | --version]\n"
    "       tollan --run [--csv] [--sort hits|error|ratio|ticker] [TICKER...]\n"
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
    "  --csv    with --run: print the table as CSV with a header line\n"
    "  --sort ORDER  with --run: the order of the lines: hits (most first), error\n"
    "           or ratio (smallest first) or ticker\n"
    "\n"
    "The columns of the table of --run (in the CSV: ticker, last_date, ...):\n"
    "  Ticker      the stock\n"
    "  Last date   the date (yymmdd) of the last day read\n"
    "  Last price  the average price of the last day, (open+high+low+close)/4\n"
    "  Next price  the last price moved by the predicted change\n"
    "  Change %    the predicted percent change of the last day (Per.diff)\n"
    "  p last      the p of the last day's rating: small is significant\n"
    "  Avg p       the average p of the run's summary\n"
    "  Avg ratio   the average |Ratio| (change / standard error) of the summary\n"
    "  Days        the days read\n"
    "  Hits %      the days whose predicted change had the sign of the next day's\n"
    "              move, in percent (hits_pct)\n"
    "  Error %     the mean error of the predicted next-day price, in percent of\n"
    "              the actual price (error_pct)\n"
    "  Vs none     that error divided by the error of predicting no change; below\n"
    "              1 the predictions did better (error_vs_no_change)\n"
    "The last three count each day N whose result line and that of day N+1 exist;\n"
    "'-' (in the CSV: empty) with fewer than two such days, or no rating.\n\n"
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
    if (std::optional<std::string> sort = line.value("sort")) {
      const auto* named = std::find_if(std::begin(kOrders), std::end(kOrders),
                                       [&](const NamedOrder& o) { return o.name == *sort; });
      if (named == std::end(kOrders)) {
        return badArgument("--sort takes hits, error, ratio or ticker, not '" + *sort + "'");
      }
      command.batch.order = named->order;
    }
    return command;
  }
  if (line.has("csv")) return badArgument("--csv goes with --run");
  if (line.has("sort")) return badArgument("--sort goes with --run");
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
