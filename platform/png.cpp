/*
 * Loads libpng at run time through its symbol table; the first loaded() settles the answer for the
 * process, failure included.
 */
#include "platform/png.h"

namespace platform::png {
namespace {

constexpr LibrarySymbol kSymbols[] = {PLATFORM_PNG_FUNCTIONS(PLATFORM_SYMBOL_ENTRY)};

}  // namespace

bool load(std::string& why, const char* library) {
  return loadSharedLibrary(library, kSymbols, why);
}

bool loaded() {
  static const bool ok = [] {
    std::string why;
    return load(why);
  }();
  return ok;
}

}  // namespace platform::png
