#pragma once

// The one place that includes SDL. The program has its own main, so SDL must
// not replace it.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED 1
#endif
#include <SDL.h>

#include <string>

#include "platform/shared_library.h"

namespace platform {

// SDL is not linked but loaded with dlopen when the first window opens: linking it
// would load it and some fifty libraries of its own at every start of either
// program, although most runs never open a window, and would stop them from
// starting at all where it is not installed. The functions the window calls are
// pointers of SDL's own names in this namespace, so that the calls read as SDL's;
// a call of any other SDL function fails to link, which keeps this list complete.
#define PLATFORM_SDL_FUNCTIONS(X) \
  X(SDL_CreateRenderer)           \
  X(SDL_CreateTexture)            \
  X(SDL_CreateWindow)             \
  X(SDL_DestroyRenderer)          \
  X(SDL_DestroyTexture)           \
  X(SDL_DestroyWindow)            \
  X(SDL_GetDisplayUsableBounds)   \
  X(SDL_GetError)                 \
  X(SDL_GetRendererOutputSize)    \
  X(SDL_InitSubSystem)            \
  X(SDL_LockTexture)              \
  X(SDL_PollEvent)                \
  X(SDL_Quit)                     \
  X(SDL_QuitSubSystem)            \
  X(SDL_RenderClear)              \
  X(SDL_RenderCopy)               \
  X(SDL_RenderPresent)            \
  X(SDL_SetHint)                  \
  X(SDL_SetRenderDrawColor)       \
  X(SDL_SetTextureScaleMode)      \
  X(SDL_StartTextInput)           \
  X(SDL_UnlockTexture)

PLATFORM_SDL_FUNCTIONS(PLATFORM_SYMBOL_POINTER)

// SDL's video drivers for the displays that DISPLAY (X11) and WAYLAND_DISPLAY
// name (null or empty when unset), in SDL's own order, as a list for
// SDL_HINT_VIDEODRIVER. Without such a list SDL falls back to drawing off screen,
// where a window opens that nobody sees.
std::string sdlVideoDrivers(const char* x11Display, const char* waylandDisplay);

// The file name under which the SDL 2 runtime is installed.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Loads `library` and sets every pointer above to its functions. False when the
// library or one of the functions is missing, with `why` saying which; the
// pointers then keep what they held. Loading again is cheap: the library stays
// loaded for the rest of the process.
bool loadSdl(std::string& why, const char* library = kSdlLibrary);

}  // namespace platform
