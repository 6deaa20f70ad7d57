/*
 * Turns the program's arguments into one TollanCommand and, in a second step, carries it out.
 * readCommandLine has common::readOptions sort the words by kOptions, then chooses a mode in a
 * fixed order: help or version alone, then --run, then --chart; whatever is left is an error. The
 * run and chart branches each fill a BatchRequest, share readChartOptions for the pictures and
 * refuse the options of the other. An error travels as a command of mode BadArgument with its
 * message, which runCommand hands to usageError.
 */
#include "predictor/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/options.h"
#include "predictor/chart_series.h"

namespace predictor {
namespace {

constexpr std::string_view kProgram = "tollan";

// A third member of true marks an option that takes a value; a 0 stands where such an option has
// no short letter. The names must match the strings given to has() and value() below.
constexpr common::OptionSpec kOptions[] = {
    {"help", 'h'},
    {"version", 'V'},
    {"run"},
    {"csv"},
    {"sort", 0, true},
    {"charts", 0, true},
    {"chart", 0, true},
    {"output", 'o', true},
    {"records", 0, true},
    {"last", 0, true},
    {"no-oscillator"},
    {"scale", 0, true},
};

// The largest whole factor of a chart's picture: 5120 x 2800 pixels.
constexpr int kLargestScale = 8;

struct NamedOrder {
  std::string_view name;
  BatchOrder order;
};
// Names are matched exactly, so "Hits" is refused. The same four names stand in the usage text and
// in the error message of --sort and must be changed with them. The default order, AverageRatio,
// has no name here.
constexpr NamedOrder kOrders[] = {{"hits", BatchOrder::Hits},
                                  {"error", BatchOrder::Error},
                                  {"ratio", BatchOrder::Ratio},
                                  {"ticker", BatchOrder::Ticker}};

// The limits and defaults in this text, such as K from 1 to 8 with default 2, are written by hand
// and do not follow kLargestScale or the default in ChartFiles.
constexpr std::string_view kUsage =
    "Usage: tollan [-h | --help | -V | --version]\n"
    "       tollan --run [--csv] [--sort hits|error|ratio|ticker] [--charts DIR]\n"
    "                    [--scale K] [TICKER...]\n"
    "       tollan --chart TICKER [--records N] [--last R] [--no-oscillator]\n"
    "                    [--scale K] -o FILE.png\n"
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
    "'-' (in the CSV: empty) with fewer than two such days, or no rating.\n"
    "  --charts DIR  with --run: also write the chart of each ticker that ran as\n"
    "           DIR/TICKER.png\n"
    "\n"
    "  --chart TICKER  run the prediction of TICKER as --run does and write the\n"
    "           chart that the menu's run shows for the same answers, with its\n"
    "           texts, as the PNG FILE.png (-o, --output FILE.png)\n"
    "  --records N  with --chart: the number of records plotted (default: all\n"
    "           that can be plotted)\n"
    "  --last R  with --chart: the last record plotted (default: the last one)\n"
    "  --no-oscillator  with --chart: without the stochastic oscillator\n"
    "  --scale K  with --chart or --charts: every pixel of the 640 x 350 screen\n"
    "           K x K pixels in the picture, K from 1 to 8 (default 2)\n"
    "A picture is written under a temporary name and renamed when complete.\n\n"
    "The manual page tollan(1) tells more: man tollan\n";

// A whole number of digits only, from `least` to `most`.
std::optional<int> wholeNumber(const std::string& text, int least, int most) {
  // Six digits give at most 999999, so the sum below cannot overflow an int. Leading zeros count
  // too: "0000001" is refused. An empty text would otherwise pass the loop as 0.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    // Signs, blanks and points end here as well, so "+5" and "1.5" are no numbers.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

// Reads --name into `out` when given; the message of a bad value, or nothing.
std::optional<std::string> readNumber(const common::CommandLine& line, std::string_view name,
                                      int least, int most, std::optional<int>& out) {
  const std::optional<std::string> value = line.value(name);
  // An option that was not given is no error and leaves `out` as the caller set it.
  if (!value) return std::nullopt;
  // A bad value empties `out`, and that is how the next line tells it from a good one.
  out = wholeNumber(*value, least, most);
  if (out) return std::nullopt;
  return "--" + std::string(name) + " takes a whole number from " + std::to_string(least) + " to " +
         std::to_string(most) + ", not '" + *value + "'";
}

// The options of the charts' pictures; the message of the first bad one, or nothing.
std::optional<std::string> readChartOptions(const common::CommandLine& line, ChartFiles& charts) {
  // The scale is read into a local optional because charts.scale is a plain number with a default,
  // which value_or keeps when the option is absent. The records and the last record stay optional
  // in the answers, where empty means not given.
  std::optional<int> scale;
  if (auto error = readNumber(line, "scale", 1, kLargestScale, scale)) return error;
  charts.scale = scale.value_or(charts.scale);
  if (auto error = readNumber(line, "records", 1, kMaxDays, charts.answers.records)) return error;
  if (auto error = readNumber(line, "last", 1, kMaxDays, charts.answers.lastRecord)) return error;
  charts.answers.oscillator = !line.has("no-oscillator");
  return std::nullopt;
}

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

// tollan --run: the tickers, the table's form and order, and the charts' directory.
TollanCommand runCommandOf(const common::CommandLine& line) {
  TollanCommand command = commandFor(TollanCommand::Mode::Run);
  // The tickers are passed on as typed, in their order and case; an empty list is passed on too.
  command.batch.tickers = line.operands;
  command.batch.csv = line.has("csv");
  if (std::optional<std::string> sort = line.value("sort")) {
    // With --sort given twice, value() yields the last one: "hits" then "ticker" sorts by ticker.
    const auto* named = std::find_if(std::begin(kOrders), std::end(kOrders),
                                     [&](const NamedOrder& o) { return o.name == *sort; });
    if (named == std::end(kOrders)) {
      return badArgument("--sort takes hits, error, ratio or ticker, not '" + *sort + "'");
    }
    command.batch.order = named->order;
  }
  if (line.has("chart")) return badArgument("--chart does not go with --run");
  // "scale" is not in this list because it also goes with --charts; the else branch below refuses
  // it when no directory is given.
  for (std::string_view only : {"output", "records", "last", "no-oscillator"}) {
    if (line.has(only)) return badArgument("--" + std::string(only) + " goes with --chart");
  }
  if (std::optional<std::string> directory = line.value("charts")) {
    // An empty directory is what ChartFiles holds for --chart, where the file is set instead, so
    // it cannot stand for a directory here.
    if (directory->empty()) return badArgument("--charts needs a directory");
    ChartFiles charts;
    charts.directory = *directory;
    // Of the picture options only --scale can still be present, since the loop above has refused
    // the others. The request gets its charts only after they are read without error.
    if (auto error = readChartOptions(line, charts)) return badArgument(*error);
    command.batch.charts = charts;
  } else if (line.has("scale")) {
    return badArgument("--scale goes with --chart or --charts");
  }
  return command;
}

// tollan --chart TICKER -o FILE.png: one ticker's chart as a picture.
TollanCommand chartCommandOf(const common::CommandLine& line, const std::string& ticker) {
  for (std::string_view other : {"csv", "sort", "charts"}) {
    if (line.has(other)) return badArgument("--" + std::string(other) + " goes with --run");
  }
  // The ticker came as the value of --chart, so every operand is one too many; the message names
  // the first.
  if (!line.operands.empty()) {
    return badArgument("unknown argument '" + line.operands.front() + "'");
  }
  const std::optional<std::string> file = line.value("output");
  if (!file || file->empty()) return badArgument("--chart needs -o FILE.png");
  if (ticker.empty()) return badArgument("--chart needs a ticker");
  TollanCommand command = commandFor(TollanCommand::Mode::Chart);
  command.batch.tickers = {ticker};
  // The table is on by default in a request and is switched off for a single picture.
  command.batch.table = false;
  ChartFiles charts;
  charts.file = *file;
  if (auto error = readChartOptions(line, charts)) return badArgument(*error);
  command.batch.charts = charts;
  return command;
}

}  // namespace

// The order of the checks decides which message a mixed line gets. With both --run and --chart the
// run branch is taken, and it refuses --chart.
TollanCommand readCommandLine(int argc, char** argv) {
  using Mode = TollanCommand::Mode;
  const common::OptionsRead read = common::readOptions(argc, argv, kOptions);
  if (!read.ok()) return badArgument(read.error);
  const common::CommandLine& line = read.line;
  // A command built by default has the mode Interactive.
  if (line.empty()) return {};
  // Help is looked for first, so "--help --version" is reported as --help with a surplus argument,
  // in whichever order they stand.
  for (std::string_view alone : {"help", "version"}) {
    if (!line.has(alone)) continue;
    if (std::optional<std::string> error = line.aloneError(alone)) return badArgument(*error);
    return commandFor(alone == "help" ? Mode::Help : Mode::Version);
  }
  if (line.has("run")) return runCommandOf(line);
  if (std::optional<std::string> ticker = line.value("chart")) return chartCommandOf(line, *ticker);
  // From here on neither --run nor --chart was given, so each option that depends on them is an
  // error of its own.
  if (line.has("csv")) return badArgument("--csv goes with --run");
  if (line.has("sort")) return badArgument("--sort goes with --run");
  if (line.has("charts")) return badArgument("--charts goes with --run");
  for (std::string_view only : {"output", "records", "last", "no-oscillator", "scale"}) {
    if (line.has(only)) return badArgument("--" + std::string(only) + " goes with --chart");
  }
  // Each name in kOptions has been dealt with above, so a line that is not empty must hold an
  // operand and front() has an element. A new option needs its own check before this line to keep
  // that true.
  return badArgument("unknown argument '" + line.operands.front() + "'");
}

// Run and Chart take the same path because the request already holds what differs between them:
// tickers, table and charts. Interactive does nothing here and gives 0; the caller has to handle
// that mode itself.
int runCommand(const TollanCommand& command) {
  switch (command.mode) {
    case TollanCommand::Mode::Help:
      return common::printHelp(kProgram, kUsage);
    case TollanCommand::Mode::Version:
      return common::printVersion(kProgram);
    case TollanCommand::Mode::Run:
    case TollanCommand::Mode::Chart:
      return runBatchCommand(command.batch);
    case TollanCommand::Mode::BadArgument:
      return common::usageError(kProgram, command.error);
    case TollanCommand::Mode::Interactive:
      break;
  }
  return 0;
}

}  // namespace predictor
