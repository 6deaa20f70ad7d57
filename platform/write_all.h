#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// How far writeAll got: all the bytes, or `bytes` of them and the error number.
struct Written {
  std::size_t bytes = 0;
  int error = 0;

  bool ok() const { return error == 0; }
};

// Writes all of `bytes` to fd, resuming after a partial write and after a
// signal, and waiting while a descriptor that does not block is full. With
// stopAtInterrupt, a signal while an interrupt is pending (interruptSignal)
// ends the writing with EINTR, so that the program can end the orderly way.
Written writeAll(int fd, std::string_view bytes, bool stopAtInterrupt = false);

}  // namespace platform
