#pragma once

// The one place that includes the curses header. Its function-like macros
// (clear, move, erase, timeout...) would rewrite member calls of our own
// classes, so ncurses is asked for real functions instead; the wide-character
// interface is needed for UTF-8 glyphs and input.
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

#include "platform/shared_library.h"

// Curses is not linked but loaded with dlopen when the terminal screen starts:
// a run through a pipe never uses it, and loading and relocating it and its
// terminfo library was a sixth of such a run. The functions and variables the
// terminal driver uses are pointers in this namespace under curses' own names;
// a call of any other curses function fails to link, which keeps the list whole.
namespace platform::curses {

// The functions, each X(name), and the global variables, each X(name,
// pointer), written only here: the pointers and the loader's table are made from them.
#define PLATFORM_CURSES_FUNCTIONS(X) \
  X(attr_set)                        \
  X(cbreak)                          \
  X(clearok)                         \
  X(curs_set)                        \
  X(delscreen)                       \
  X(endwin)                          \
  X(erase)                           \
  X(has_colors)                      \
  X(intrflush)                       \
  X(key_defined)                     \
  X(keypad)                          \
  X(move)                            \
  X(mvaddnstr)                       \
  X(newterm)                         \
  X(nodelay)                         \
  X(noecho)                          \
  X(nonl)                            \
  X(refresh)                         \
  X(set_escdelay)                    \
  X(set_term)                        \
  X(start_color)                     \
  X(tigetflag)                       \
  X(tigetstr)                        \
  X(tiparm)                          \
  X(wget_wch)
#define PLATFORM_CURSES_VARIABLES(X) \
  X(COLORS, colorsVariable)          \
  X(COLS, colsVariable)              \
  X(LINES, linesVariable)            \
  X(curscr, curscrVariable)          \
  X(newscr, newscrVariable)          \
  X(stdscr, stdscrVariable)

PLATFORM_CURSES_FUNCTIONS(PLATFORM_SYMBOL_POINTER)
// Curses' global variables, by address.
PLATFORM_CURSES_VARIABLES(PLATFORM_VARIABLE_POINTER)
inline int colours() { return *colorsVariable; }
inline int columns() { return *colsVariable; }
inline int lines() { return *linesVariable; }
inline WINDOW* currentScreen() { return *curscrVariable; }
inline WINDOW* nextScreen() { return *newscrVariable; }
inline WINDOW* standardScreen() { return *stdscrVariable; }

// The file name under which the wide-character curses runtime is installed.
inline constexpr const char* kLibrary = "libncursesw.so.6";

// Loads `library` and sets every pointer above, all or nothing. False when the
// library or one of its symbols is missing, with `why` saying which.
bool load(std::string& why, const char* library = kLibrary);

}  // namespace platform::curses
