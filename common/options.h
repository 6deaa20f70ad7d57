#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// One option of a program: its long name without the dashes, its letter
// (0 for none) and whether it takes a value (--days 30 or --days=30).
struct OptionSpec {
  std::string_view name;  // a literal: getopt_long reads it as a C string
  char letter = 0;
  bool takesValue = false;
};

// A command line as getopt_long reads it: the options up to the first operand
// or "--", in the order given, then the operands.
struct CommandLine {
  struct Given {
    std::string_view name;  // the long name, also when the letter was typed
    std::string value;
  };
  std::vector<Given> options;
  std::vector<std::string> operands;

  bool empty() const { return options.empty() && operands.empty(); }
  bool has(std::string_view name) const;
  // The value of the last --name given; nullopt when it was not given.
  std::optional<std::string> value(std::string_view name) const;
  // "--name takes no other argument, not 'X'" when anything besides --name was
  // given, X the first of it; nullopt when --name stands alone.
  std::optional<std::string> aloneError(std::string_view name) const;
};

struct OptionsRead {
  CommandLine line;
  std::string error;  // the message of the first argument that could not be read

  bool ok() const { return error.empty(); }
};

// Reads argv[1..] on getopt_long against the program's options: long names
// may be shortened as long as they stay unambiguous, letters may be grouped.
OptionsRead readOptions(int argc, char** argv, std::span<const OptionSpec> specs);

// The one line of a bad argument on standard error, "PROGRAM: MESSAGE (try
// --help)"; returns the status for it, 2.
int usageError(std::string_view program, std::string_view message);

// --help and --version: the text on `out`, status 0, or 1 with a line on
// standard error when it could not be written whole (a full disk).
int printHelp(std::string_view program, std::string_view usage, std::FILE* out = stdout);
int printVersion(std::string_view program, std::FILE* out = stdout);

}  // namespace common
