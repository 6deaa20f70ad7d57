/*
 * Loads libpng at run time, using one table built from the header's function list.
 */
#include "platform/libpng.h"

namespace platform {
namespace {

constexpr LibrarySymbol kFunctions[] = {PLATFORM_PNG_FUNCTIONS(PLATFORM_SYMBOL_ENTRY)};

}  // namespace

bool loadPng(std::string& why, const char* library) {
  return loadSharedLibrary(library, kFunctions, why);
}

}  // namespace platform
