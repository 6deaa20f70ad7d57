/*
 * Opens a library with dlopen and looks up all the symbols before it sets a single pointer.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <vector>

namespace platform {

bool loadSharedLibrary(const char* library, std::span<const LibrarySymbol> symbols,
                       std::string& why) {
  // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : std::string(library) + ": cannot be loaded";
    return false;
  }
  // Addresses wait here until the last lookup has succeeded, so a failure halfway changes no
  // pointer.
  std::vector<void*> addresses(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    addresses[i] = ::dlsym(handle, symbols[i].name);
    if (addresses[i] == nullptr) {
      why = std::string(library) + ": no symbol " + symbols[i].name;
      ::dlclose(handle);
      return false;
    }
  }
  for (std::size_t i = 0; i < symbols.size(); ++i) symbols[i].set(addresses[i]);
  return true;
}

}  // namespace platform
