/*
 * Picks the driver from what the process is connected to and from three environment variables.
 * chooseConsoleDriver does all the asking, then hands plain values to displayReachable and
 * chooseChart, which read nothing themselves and so can be tested with tables. When the terminal
 * driver comes back null, control falls through to the stream driver.
 */
#include "platform/driver_choice.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/stream_driver.h"
#include "platform/terminal_driver.h"

namespace platform {

std::unique_ptr<Driver> chooseConsoleDriver() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    const bool display = displayReachable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    const ChartChoice chart = chooseChart(std::getenv("TOLLAN_CHART"), display);
    if (std::unique_ptr<Driver> terminal = openTerminalDriver(chart)) return terminal;
  }
  return std::make_unique<StreamDriver>(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}

bool displayReachable(const char* x11Display, const char* waylandDisplay) {
  return (x11Display != nullptr && *x11Display != '\0') ||
         (waylandDisplay != nullptr && *waylandDisplay != '\0');
}

ChartChoice chooseChart(const char* tollanChart, bool displayReachable) {
  // A string_view must not be built from a null pointer, so an unset variable is replaced first.
  const std::string_view forced = tollanChart != nullptr ? tollanChart : "";
  using enum ImageUse;
  // The braces fill ChartChoice in field order: window, sixel, plain, kitty.
  if (forced == "window") return {true, Never, false, Never};
  if (forced == "kitty") return {false, Never, false, Always};
  if (forced == "sixel") return {false, Always, false, Never};
  if (forced == "cells") return {false, Never, false, Never};
  if (forced == "plain") return {false, Never, true, Never};
  return {displayReachable, WhenSpoken, false, WhenSpoken};
}

}  // namespace platform
