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
