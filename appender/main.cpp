/*
 * Chooses what the program does from its arguments. The import and the check get the first look
 * and each answers with an exit status if the arguments are theirs; what remains goes to the
 * common argument handling, and only then does the interactive program start on a console driver.
 */
#include <memory>
#include <optional>
#include <string_view>

#include "appender/check.h"
#include "appender/dorvane.h"
#include "appender/import.h"
#include "common/program.h"

namespace {
// The default of 500 given for --days repeats kDefaultImportDays in import.h as plain text, so the
// two must be changed together.
constexpr std::string_view kUsage =
    "Usage: dorvane [-h | --help | --version]\n"
    "       dorvane --import --index INDEX.csv --arms ARMS.csv [--days N]\n"
    "               [--skip-bad-rows] STOCK.csv...\n"
    "       dorvane --check\n"
    "Appends typed daily prices of a stock to its file TICKER.ARM in the current\n"
    "directory (any stock file there; FMC, GHV, CNF, SHN, LIT and DGN also start a\n"
    "new one), one line per trading day, in the layout that tollan reads. The\n"
    "ticker SPIN appends days of the market file SPIN.ARM instead. A day that does\n"
    "not fit the line's columns, is not after the file's last date or has its high\n"
    "below its low is asked again. Each finished day is in the file at once; Ctrl-C\n"
    "ends the program at any time and keeps the days already entered. A last line\n"
    "says what was appended.\n"
    "\n"
    "  --import         write SPIN.ARM from the daily closes of INDEX.csv and\n"
    "                   ARMS.csv, and TICKER.ARM from each STOCK.csv (fmc.csv gives\n"
    "                   FMC.ARM), on the trading days common to all files; old\n"
    "                   files are kept as NAME.ARM.bak\n"
    "  --index FILE     daily CSV of the market index (columns Date and Close)\n"
    "  --arms FILE      daily CSV of the Arms index (columns Date and Close)\n"
    "  --days N         write the latest N common days (default 500)\n"
    "  --skip-bad-rows  drop rows that cannot be read instead of writing nothing\n"
    "  --check          check every stock file here against SPIN.ARM, one line\n"
    "                   each; exit status 0 only when all are ok\n\n"
    "The manual page dorvane(1) tells more: man dorvane\n";
}

int main(int argc, char** argv) {
  // The test asks whether there is a status, not whether it is nonzero, so a successful import
  // with status 0 ends the program here as well.
  if (std::optional<int> status = appender::importCommand(argc, argv)) return *status;
  if (std::optional<int> status = appender::checkCommand(argc, argv)) return *status;
  // A negative status means that the arguments leave the program to run; zero or more is the exit
  // status.
  int status = common::handleArguments(argc, argv, "dorvane", kUsage);
  if (status >= 0) return status;
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
