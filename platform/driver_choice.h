#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform {

// The driver for the program's standard input and output, chosen in this
// order, each step needing what the one before found:
//   1. Standard input or output is not a terminal (a pipe, a file): the stream
//      driver, so that a script can type the keys and read a plain transcript.
//   2. Both are a terminal: the terminal driver (openTerminalDriver), unless
//      curses cannot drive the terminal (an unknown TERM, or one such as
//      TERM=dumb that cannot place its cursor), when the stream driver takes
//      its place and the terminal shows the plain transcript.
//   3. The terminal driver always draws the graphics screen in its cells, and
//      when a display is reachable (DISPLAY or WAYLAND_DISPLAY set) it also
//      shows it in a window. The window is opened only when the graphics screen
//      is shown, since most runs never draw a chart and SDL is slow to start;
//      when it fails to open, the cells alone go on and it is not tried again.
std::unique_ptr<Driver> chooseConsoleDriver();

// Whether a window can be opened, from the values of DISPLAY and
// WAYLAND_DISPLAY (null when unset); an empty value counts as unset.
bool displayReachable(const char* x11Display, const char* waylandDisplay);

}  // namespace platform
