/*
 * Makes one table from the header's two symbol lists and has the shared-library loader fill the
 * curses pointers from it.
 */
#include "platform/curses.h"

namespace platform::curses {
namespace {

constexpr LibrarySymbol kSymbols[] = {PLATFORM_CURSES_FUNCTIONS(PLATFORM_SYMBOL_ENTRY)
                                          PLATFORM_CURSES_VARIABLES(PLATFORM_VARIABLE_ENTRY)};

}  // namespace

bool load(std::string& why, const char* library) {
  return loadSharedLibrary(library, kSymbols, why);
}

}  // namespace platform::curses
