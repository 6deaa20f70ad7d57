#include "platform/curses.h"

#include "platform/shared_library.h"

namespace platform::curses {
namespace {

constexpr LibrarySymbol kSymbols[] = {
    {"attr_set", setSymbolPointer<attr_set>},
    {"cbreak", setSymbolPointer<cbreak>},
    {"clearok", setSymbolPointer<clearok>},
    {"curs_set", setSymbolPointer<curs_set>},
    {"delscreen", setSymbolPointer<delscreen>},
    {"endwin", setSymbolPointer<endwin>},
    {"erase", setSymbolPointer<erase>},
    {"has_colors", setSymbolPointer<has_colors>},
    {"intrflush", setSymbolPointer<intrflush>},
    {"key_defined", setSymbolPointer<key_defined>},
    {"keypad", setSymbolPointer<keypad>},
    {"move", setSymbolPointer<move>},
    {"mvaddnstr", setSymbolPointer<mvaddnstr>},
    {"newterm", setSymbolPointer<newterm>},
    {"nodelay", setSymbolPointer<nodelay>},
    {"noecho", setSymbolPointer<noecho>},
    {"nonl", setSymbolPointer<nonl>},
    {"refresh", setSymbolPointer<refresh>},
    {"set_escdelay", setSymbolPointer<set_escdelay>},
    {"set_term", setSymbolPointer<set_term>},
    {"start_color", setSymbolPointer<start_color>},
    {"tigetflag", setSymbolPointer<tigetflag>},
    {"tigetstr", setSymbolPointer<tigetstr>},
    {"tiparm", setSymbolPointer<tiparm>},
    {"wget_wch", setSymbolPointer<wget_wch>},
    {"COLORS", setSymbolPointer<colorsVariable>},
    {"COLS", setSymbolPointer<colsVariable>},
    {"LINES", setSymbolPointer<linesVariable>},
    {"curscr", setSymbolPointer<curscrVariable>},
    {"stdscr", setSymbolPointer<stdscrVariable>},
};

}  // namespace

bool load(std::string& why, const char* library) {
  return loadSharedLibrary(library, kSymbols, why);
}

}  // namespace platform::curses
