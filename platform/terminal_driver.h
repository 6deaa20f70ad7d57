#pragma once

#include <memory>

#include "platform/chart_choice.h"
#include "platform/machine.h"
#include "platform/terminal_output.h"

namespace platform {

// The driver for an interactive terminal (curses) on standard input and
// output: draws the active screen, decodes keys, follows resizes, restores the
// terminal on every way out, and shows the graphics screen as `chart` says: in
// a window, as a sixel image, in braille cells or in plain characters. Sets
// the user's locale and installs the interrupt handlers first; nothing when
// curses cannot drive the terminal (an unknown TERM, or a terminal without
// cursor addressing such as TERM=dumb).
std::unique_ptr<Driver> openTerminalDriver(const ChartChoice& chart);
// Which driver a program gets is decided in driver_choice.h.

}  // namespace platform
