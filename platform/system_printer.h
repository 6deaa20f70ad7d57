#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace platform {

// The file that takes the lines when no print queue is configured, in the
// current directory; lines are appended with CR LF ends.
inline constexpr const char* kPrinterFile = "PRINTER.TXT";

// The printer of the programs: when CUPS reports a default destination
// (lpstat -d), the lines of one listing go to lp as one job at endJob;
// otherwise they are appended to PRINTER.TXT, each line written whole. A job
// that lp refuses is appended to PRINTER.TXT instead, so no line is lost.
// In PRINTER.TXT every job ends with a form feed on a line of its own, so
// that listings appended one after another can be told apart.
std::unique_ptr<Printer> makeSystemPrinter();

// The same printer with the queue lookup and the lp command given, for tests:
// findQueue returns the queue name or nothing, lpCommand is run with the job
// on its standard input.
std::unique_ptr<Printer> makeSystemPrinter(std::optional<std::string> (*findQueue)(),
                                           std::vector<std::string> lpCommand);

// The default destination in the output of "lpstat -d", if it names one.
std::optional<std::string> defaultQueueIn(std::string_view lpstatOutput);

}  // namespace platform
