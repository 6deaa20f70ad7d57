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

// Curses is not linked but loaded with dlopen when the terminal screen starts:
// a run through a pipe never uses it, and loading and relocating it and its
// terminfo library was a sixth of such a run. The functions and variables the
// terminal driver uses are pointers in this namespace under curses' own names;
// a call of any other curses function fails to link, which keeps the list whole.
namespace platform::curses {

inline decltype(&::attr_set) attr_set = nullptr;
inline decltype(&::cbreak) cbreak = nullptr;
inline decltype(&::clearok) clearok = nullptr;
inline decltype(&::curs_set) curs_set = nullptr;
inline decltype(&::delscreen) delscreen = nullptr;
inline decltype(&::endwin) endwin = nullptr;
inline decltype(&::erase) erase = nullptr;
inline decltype(&::has_colors) has_colors = nullptr;
inline decltype(&::intrflush) intrflush = nullptr;
inline decltype(&::key_defined) key_defined = nullptr;
inline decltype(&::keypad) keypad = nullptr;
inline decltype(&::move) move = nullptr;
inline decltype(&::mvaddnstr) mvaddnstr = nullptr;
inline decltype(&::newterm) newterm = nullptr;
inline decltype(&::nodelay) nodelay = nullptr;
inline decltype(&::noecho) noecho = nullptr;
inline decltype(&::nonl) nonl = nullptr;
inline decltype(&::refresh) refresh = nullptr;
inline decltype(&::set_escdelay) set_escdelay = nullptr;
inline decltype(&::set_term) set_term = nullptr;
inline decltype(&::start_color) start_color = nullptr;
inline decltype(&::tigetflag) tigetflag = nullptr;
inline decltype(&::tigetstr) tigetstr = nullptr;
inline decltype(&::tiparm) tiparm = nullptr;
inline decltype(&::wget_wch) wget_wch = nullptr;

// Curses' global variables, by address.
inline decltype(&::COLORS) colorsVariable = nullptr;
inline decltype(&::COLS) colsVariable = nullptr;
inline decltype(&::LINES) linesVariable = nullptr;
inline decltype(&::curscr) curscrVariable = nullptr;
inline decltype(&::stdscr) stdscrVariable = nullptr;
inline int colours() { return *colorsVariable; }
inline int columns() { return *colsVariable; }
inline int lines() { return *linesVariable; }
inline WINDOW* currentScreen() { return *curscrVariable; }
inline WINDOW* standardScreen() { return *stdscrVariable; }

// The file name under which the wide-character curses runtime is installed.
inline constexpr const char* kLibrary = "libncursesw.so.6";

// Loads `library` and sets every pointer above, all or nothing. False when the
// library or one of its symbols is missing, with `why` saying which.
bool load(std::string& why, const char* library = kLibrary);

}  // namespace platform::curses
