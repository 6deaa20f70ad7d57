#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// How the notice of a stop is set apart from what stands above it: an error
// gets one empty line, the program's own STOP (the date check) two.
enum class StopKind { Error, Halt };

// A place in the source, taken where a stop is called. The compilers' own
// builtins stand in for std::source_location, which clang 14 cannot build
// with the C++ library of GCC 12.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// Where a write that failed left its file: the file, and its last whole line
// without the line end (empty when it holds none), so that a notice can say
// how far the file got.
struct WriteStop {
  std::string file;
  std::string lastLine;
};

// The orderly stop after an error, as a value: thrown up to runProgram, which
// prints the notice, closes the files and ends the program with status 1.
struct StopNotice {
  std::string message;
  SourcePlace where;
  StopKind kind = StopKind::Error;
  std::optional<WriteStop> failedWrite{};  // set when a write or close of an output failed
};

// Stops the program with the message; nothing after the call runs.
[[noreturn]] inline void stopWithNotice(std::string_view message, StopKind kind = StopKind::Error,
                                        SourcePlace where = SourcePlace::here()) {
  throw StopNotice{std::string(message), where, kind};
}

}  // namespace common
