#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace common {

// How the notice of a stop is set apart from what stands above it: an error
// gets one empty line, the program's own STOP (the date check) two.
enum class StopKind { Error, Halt };

// The orderly stop after an error, as a value: thrown up to runProgram, which
// prints the notice, closes the files and ends the program with status 1.
struct StopNotice {
  std::string message;
  std::source_location where;
  StopKind kind = StopKind::Error;
};

// Stops the program with the message; nothing after the call runs.
[[noreturn]] inline void stopWithNotice(
    std::string_view message, StopKind kind = StopKind::Error,
    std::source_location where = std::source_location::current()) {
  throw StopNotice{std::string(message), where, kind};
}

}  // namespace common
