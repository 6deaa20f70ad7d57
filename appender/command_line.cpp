/*
 * Turns dorvane's arguments into a DorvaneCommand and carries it out. readCommandLine() has
 * common::readOptions() split the words by kOptions and then picks the mode; importCommandOf() and
 * updateCommandOf() fill in and check the options of the two modes that take files. A wrong
 * argument becomes a command of mode BadArgument that carries its message, and it is runCommand()
 * that reports it. An empty command line gives Interactive, which runCommand() leaves to its
 * caller.
 */
#include "appender/command_line.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "appender/check.h"
#include "common/options.h"
#include "common/stock_files.h"

namespace appender {
namespace {

constexpr std::string_view kProgram = "dorvane";

// The second value is the short letter, 0 for none, and true in third place marks an option that
// takes a value. An option added here needs a branch in readCommandLine() too, or it falls through
// to the last return there.
constexpr common::OptionSpec kOptions[] = {
    {"help", 'h'},     {"version", 'V'},  {"import"}, {"index", 0, true}, {"arms", 0, true},
    {"days", 0, true}, {"skip-bad-rows"}, {"check"},  {"update"},
};
// The options that only --import and --update take.
constexpr std::string_view kImportOnly[] = {"index", "arms", "days", "skip-bad-rows"};

// The day limits are typed into the text, not taken from the constants, so a change to
// common::kMaxRunDays or kDefaultImportDays has to be made here by hand as well.
constexpr std::string_view kUsage =
    "Usage: dorvane [-h | --help | -V | --version]\n"
    "       dorvane --import --index INDEX.csv --arms ARMS.csv [--days N]\n"
    "               [--skip-bad-rows] STOCK.csv...\n"
    "       dorvane --update --index INDEX.csv --arms ARMS.csv [--days N] STOCK.csv...\n"
    "       dorvane --check\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (any stock file there; FMC, GHV, CNF, SHN, LIT and DGN also start a\n"
    "new one), one line per trading day, in the layout that tollan reads. The\n"
    "ticker SPIN appends days of the market file SPIN.ARM instead. Dates may be\n"
    "typed as yymmdd, yyyymmdd or yyyy-mm-dd. A day that does not fit the line's\n"
    "columns, is not after the file's last date or has its high below its low is\n"
    "asked again. Each finished day is in the file at once; Ctrl-C ends the program\n"
    "at any time and keeps the days already entered. A last line says what was\n"
    "appended.\n"
    "\n"
    "  --import         write SPIN.ARM from the daily closes of INDEX.csv and\n"
    "                   ARMS.csv, and TICKER.ARM from each STOCK.csv (fmc.csv gives\n"
    "                   FMC.ARM), on the trading days common to all files, all\n"
    "                   files or none; old files are kept as NAME.ARM.bak\n"
    "  --index FILE     daily CSV of the market index (columns Date and Close)\n"
    "  --arms FILE      daily CSV of the Arms index (columns Date and Close)\n"
    "  --days N         write the latest N common days (default 500); with --update\n"
    "                   keep at most N days (1 to 560)\n"
    "  --skip-bad-rows  drop rows that cannot be read instead of writing nothing\n"
    "  --update         append to SPIN.ARM and to TICKER.ARM of each STOCK.csv the\n"
    "                   days after SPIN.ARM's last date that every file has, and\n"
    "                   drop the oldest, so that every file keeps as many days as\n"
    "                   SPIN.ARM held (with --days N: N, at most 560), all files\n"
    "                   or none; a day that a file lacks is named on stderr\n"
    "  --check          check every stock file here against SPIN.ARM, one line\n"
    "                   each; exit status 0 only when all are ok. It first\n"
    "                   completes an import that a kill interrupted (DORVANE.JNL)\n\n"
    "The manual page dorvane(1) tells more: man dorvane\n";

DorvaneCommand commandFor(DorvaneCommand::Mode mode) {
  DorvaneCommand command;
  command.mode = mode;
  return command;
}

// Starts from a new command, so options that a caller has already filled in do not travel with the
// error.
DorvaneCommand badArgument(std::string message) {
  DorvaneCommand command = commandFor(DorvaneCommand::Mode::BadArgument);
  command.error = std::move(message);
  return command;
}

// The number of --days, nullopt when it is not a whole number in range.
std::optional<int> dayCount(const std::string& text) {
  int days = 0;
  // from_chars takes no leading blank or plus sign and stops at the first byte that does not fit,
  // so '30x' leaves `end` short of the text's end. '-3' is read as a number and refused by the
  // lower bound. Empty text and a value too big for an int come back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  if (error != std::errc() || end != text.data() + text.size() || days < 1 ||
      days > kMaxImportDays) {
    return std::nullopt;
  }
  return days;
}

// Looks at --days before the files, so a bad count is what the user hears of first when several
// things are wrong. Without --days the default in ImportOptions stays.
DorvaneCommand importCommandOf(const common::CommandLine& line) {
  DorvaneCommand command = commandFor(DorvaneCommand::Mode::Import);
  ImportOptions& options = command.import;
  if (const std::optional<std::string> days = line.value("days")) {
    const std::optional<int> count = dayCount(*days);
    if (!count) {
      return badArgument("--days takes a whole number from 1 to " + std::to_string(kMaxImportDays));
    }
    options.days = *count;
  }
  // A missing option becomes an empty string, which the tests below turn into a complaint.
  options.indexFile = line.value("index").value_or("");
  options.armsFile = line.value("arms").value_or("");
  options.skipBadRows = line.has("skip-bad-rows");
  options.stockFiles = line.operands;
  if (options.indexFile.empty()) return badArgument("--import needs --index INDEX.csv");
  if (options.armsFile.empty()) return badArgument("--import needs --arms ARMS.csv");
  if (options.stockFiles.empty()) return badArgument("--import needs at least one STOCK.csv");
  return command;
}

DorvaneCommand updateCommandOf(const common::CommandLine& line) {
  DorvaneCommand command = commandFor(DorvaneCommand::Mode::Update);
  UpdateOptions& options = command.update;
  // Has to be tested here, because readCommandLine() comes to this function for --update even when
  // --import stands beside it.
  if (line.has("import")) return badArgument("--update goes without --import");
  if (line.has("skip-bad-rows")) return badArgument("--skip-bad-rows goes with --import");
  if (const std::optional<std::string> days = line.value("days")) {
    const std::optional<int> count = dayCount(*days);
    // dayCount() allows up to kMaxImportDays, more than an update may keep: 561 passes there and
    // is stopped here.
    if (!count || *count > common::kMaxRunDays) {
      return badArgument("--days takes a whole number from 1 to " +
                         std::to_string(common::kMaxRunDays) + " with --update");
    }
    // Without --days the value stays unset; no default is put in its place.
    options.days = *count;
  }
  options.indexFile = line.value("index").value_or("");
  options.armsFile = line.value("arms").value_or("");
  options.stockFiles = line.operands;
  if (options.indexFile.empty()) return badArgument("--update needs --index INDEX.csv");
  if (options.armsFile.empty()) return badArgument("--update needs --arms ARMS.csv");
  if (options.stockFiles.empty()) return badArgument("--update needs at least one STOCK.csv");
  return command;
}

// The summary goes out byte for byte with no line end added, and the errors follow on standard
// error, one line each. The status is passed on as it came and is not derived from the errors.
int printOutcome(const ImportOutcome& outcome) {
  std::fwrite(outcome.summary.data(), 1, outcome.summary.size(), stdout);
  for (const std::string& error : outcome.errors) {
    std::fprintf(stderr, "dorvane: %s\n", error.c_str());
  }
  return outcome.status;
}

}  // namespace

DorvaneCommand readCommandLine(int argc, char** argv) {
  using Mode = DorvaneCommand::Mode;
  const common::OptionsRead read = common::readOptions(argc, argv, kOptions);
  if (!read.ok()) return badArgument(read.error);
  const common::CommandLine& line = read.line;
  if (line.empty()) return {};
  // Tried in this order, so '--check --help' is refused in the name of --help.
  for (std::string_view alone : {"help", "version", "check"}) {
    if (!line.has(alone)) continue;
    if (std::optional<std::string> error = line.aloneError(alone)) return badArgument(*error);
    return commandFor(alone == "help"      ? Mode::Help
                      : alone == "version" ? Mode::Version
                                           : Mode::Check);
  }
  // Comes before --import so that a line with both reaches updateCommandOf(), which refuses the
  // pair.
  if (line.has("update")) return updateCommandOf(line);
  if (line.has("import")) return importCommandOf(line);
  // No mode was given. The option named is the first in the order of kImportOnly, not the first
  // one typed.
  for (std::string_view option : kImportOnly) {
    if (line.has(option)) return badArgument("--" + std::string(option) + " goes with --import");
  }
  // By now the line is known not to be empty and each option of kOptions has been dealt with, so
  // an operand must be left; front() on an empty list would be undefined.
  return badArgument("unknown argument '" + line.operands.front() + "'");
}

// The switch names each mode and has no default, so that a compiler can warn when a new mode is
// not handled.
int runCommand(const DorvaneCommand& command) {
  switch (command.mode) {
    case DorvaneCommand::Mode::Help:
      return common::printHelp(kProgram, kUsage);
    case DorvaneCommand::Mode::Version:
      return common::printVersion(kProgram);
    case DorvaneCommand::Mode::Import:
      return printOutcome(runImport(command.import));
    case DorvaneCommand::Mode::Update:
      return printOutcome(runUpdate(command.update));
    case DorvaneCommand::Mode::Check:
      return checkCommand();
    case DorvaneCommand::Mode::BadArgument:
      return common::usageError(kProgram, command.error);
    case DorvaneCommand::Mode::Interactive:
      // The caller has to run this mode itself; here nothing is done and the status is 0.
      break;
  }
  return 0;
}

}  // namespace appender
