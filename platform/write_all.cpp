#include "platform/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine.h"

namespace platform {
namespace {

// How long one wait for a full descriptor lasts before the write is tried again.
constexpr int kWaitSliceMs = 50;

}  // namespace

Written writeAll(int fd, std::string_view bytes, bool stopAtInterrupt) {
  Written written;
  while (written.bytes < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written.bytes, bytes.size() - written.bytes);
    if (n > 0) {
      written.bytes += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (stopAtInterrupt && interruptSignal) {
        written.error = EINTR;
        break;
      }
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{fd, POLLOUT, 0};
      ::poll(&output, 1, kWaitSliceMs);
    } else {
      written.error = n < 0 ? errno : EIO;
      break;
    }
  }
  return written;
}

}  // namespace platform
