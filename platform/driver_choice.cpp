#include "platform/driver_choice.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/stream_driver.h"
#include "platform/terminal_driver.h"

namespace platform {

std::unique_ptr<Driver> chooseConsoleDriver() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    const bool window = displayReachable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (std::unique_ptr<Driver> terminal = openTerminalDriver(window)) return terminal;
  }
  return std::make_unique<StreamDriver>(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}

bool displayReachable(const char* x11Display, const char* waylandDisplay) {
  return (x11Display != nullptr && *x11Display != '\0') ||
         (waylandDisplay != nullptr && *waylandDisplay != '\0');
}

}  // namespace platform
