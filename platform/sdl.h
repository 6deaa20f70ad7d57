#pragma once

// The one place that includes SDL. The program has its own main, so SDL must
// not replace it.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED 1
#endif
#include <SDL.h>

#include <string>

namespace platform {

// SDL is not linked but loaded with dlopen when the first window opens: linking it
// would load it and some fifty libraries of its own at every start of either
// program, although most runs never open a window, and would stop them from
// starting at all where it is not installed. The functions the window calls are
// pointers of SDL's own names in this namespace, so that the calls read as SDL's;
// a call of any other SDL function fails to link, which keeps this list complete.
inline decltype(&::SDL_CreateRenderer) SDL_CreateRenderer = nullptr;
inline decltype(&::SDL_CreateTexture) SDL_CreateTexture = nullptr;
inline decltype(&::SDL_CreateWindow) SDL_CreateWindow = nullptr;
inline decltype(&::SDL_DestroyRenderer) SDL_DestroyRenderer = nullptr;
inline decltype(&::SDL_DestroyTexture) SDL_DestroyTexture = nullptr;
inline decltype(&::SDL_DestroyWindow) SDL_DestroyWindow = nullptr;
inline decltype(&::SDL_GetDisplayUsableBounds) SDL_GetDisplayUsableBounds = nullptr;
inline decltype(&::SDL_GetError) SDL_GetError = nullptr;
inline decltype(&::SDL_GetRendererOutputSize) SDL_GetRendererOutputSize = nullptr;
inline decltype(&::SDL_InitSubSystem) SDL_InitSubSystem = nullptr;
inline decltype(&::SDL_LockTexture) SDL_LockTexture = nullptr;
inline decltype(&::SDL_PollEvent) SDL_PollEvent = nullptr;
inline decltype(&::SDL_Quit) SDL_Quit = nullptr;
inline decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem = nullptr;
inline decltype(&::SDL_RenderClear) SDL_RenderClear = nullptr;
inline decltype(&::SDL_RenderCopy) SDL_RenderCopy = nullptr;
inline decltype(&::SDL_RenderPresent) SDL_RenderPresent = nullptr;
inline decltype(&::SDL_SetHint) SDL_SetHint = nullptr;
inline decltype(&::SDL_SetRenderDrawColor) SDL_SetRenderDrawColor = nullptr;
inline decltype(&::SDL_SetTextureScaleMode) SDL_SetTextureScaleMode = nullptr;
inline decltype(&::SDL_StartTextInput) SDL_StartTextInput = nullptr;
inline decltype(&::SDL_UnlockTexture) SDL_UnlockTexture = nullptr;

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
