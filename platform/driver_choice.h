#pragma once

#include <memory>

#include "platform/chart_choice.h"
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
//   3. The terminal driver shows the graphics screen (chooseChart) in a window
//      of its own when a display is reachable (DISPLAY or WAYLAND_DISPLAY set)
//      and the window opens, with the terminal's cells drawing it too; else as
//      an image in kitty's graphics protocol when the terminal answers its
//      query; else as a sixel image when it says it draws them; else in braille
//      cells; else, where the locale has no UTF-8, in plain characters. The
//      window is opened and the terminal asked only when the graphics screen
//      is first shown, since most runs never draw a chart; a window that fails
//      to open is not tried again. TOLLAN_CHART=window|kitty|sixel|cells|plain
//      forces one of them, for a terminal that does not say what it can do,
//      or to keep a chart out of a window.
std::unique_ptr<Driver> chooseConsoleDriver();

// The choice for the value of TOLLAN_CHART (null when unset) and whether a
// display is reachable. Unset, empty or any other value: the order above.
// "window": a window even without DISPLAY (when it fails, cells); "kitty":
// images in kitty's protocol whatever the terminal answers; "sixel": sixel
// images likewise; "cells": braille dots (plain characters without UTF-8);
// "plain": plain characters.
ChartChoice chooseChart(const char* tollanChart, bool displayReachable);

// Whether a window can be opened, from the values of DISPLAY and
// WAYLAND_DISPLAY (null when unset); an empty value counts as unset.
bool displayReachable(const char* x11Display, const char* waylandDisplay);

}  // namespace platform
