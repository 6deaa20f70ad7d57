/*
 * Lists SDL's video drivers for the displays that are set, and fills SDL's function pointers from
 * the library.
 */
#include "platform/sdl.h"

namespace platform {
namespace {

constexpr LibrarySymbol kFunctions[] = {PLATFORM_SDL_FUNCTIONS(PLATFORM_SYMBOL_ENTRY)};

}  // namespace

std::string sdlVideoDrivers(const char* x11Display, const char* waylandDisplay) {
  std::string drivers;
  if (x11Display != nullptr && *x11Display != '\0') drivers = "x11";
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
    // With both displays set the result is "x11,wayland"; without X11 there is no leading comma.
    drivers += drivers.empty() ? "wayland" : ",wayland";
  }
  return drivers;
}

bool loadSdl(std::string& why, const char* library) {
  return loadSharedLibrary(library, kFunctions, why);
}

}  // namespace platform
