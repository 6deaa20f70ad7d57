/*
 * Fills the header's SDL function pointers at run time and names the video drivers that suit the
 * displays present. loadSdl passes the table below to loadSharedLibrary, which looks up each name
 * and stores the address through the setter beside it. The pointers start out null, so loadSdl
 * must succeed before any of them is called.
 */
#include "platform/sdl.h"

#include "platform/shared_library.h"

namespace platform {
namespace {

// Inside this namespace the unqualified name means our pointer, not SDL's own function. The setter
// casts from void*, so the compiler does not notice a name paired with the wrong pointer; keep
// both halves of a row alike.
constexpr LibrarySymbol kFunctions[] = {
    {"SDL_CreateRenderer", setSymbolPointer<SDL_CreateRenderer>},
    {"SDL_CreateTexture", setSymbolPointer<SDL_CreateTexture>},
    {"SDL_CreateWindow", setSymbolPointer<SDL_CreateWindow>},
    {"SDL_DestroyRenderer", setSymbolPointer<SDL_DestroyRenderer>},
    {"SDL_DestroyTexture", setSymbolPointer<SDL_DestroyTexture>},
    {"SDL_DestroyWindow", setSymbolPointer<SDL_DestroyWindow>},
    {"SDL_GetDisplayUsableBounds", setSymbolPointer<SDL_GetDisplayUsableBounds>},
    {"SDL_GetError", setSymbolPointer<SDL_GetError>},
    {"SDL_GetRendererOutputSize", setSymbolPointer<SDL_GetRendererOutputSize>},
    {"SDL_InitSubSystem", setSymbolPointer<SDL_InitSubSystem>},
    {"SDL_LockTexture", setSymbolPointer<SDL_LockTexture>},
    {"SDL_PollEvent", setSymbolPointer<SDL_PollEvent>},
    {"SDL_Quit", setSymbolPointer<SDL_Quit>},
    {"SDL_QuitSubSystem", setSymbolPointer<SDL_QuitSubSystem>},
    {"SDL_RenderClear", setSymbolPointer<SDL_RenderClear>},
    {"SDL_RenderCopy", setSymbolPointer<SDL_RenderCopy>},
    {"SDL_RenderPresent", setSymbolPointer<SDL_RenderPresent>},
    {"SDL_SetHint", setSymbolPointer<SDL_SetHint>},
    {"SDL_SetRenderDrawColor", setSymbolPointer<SDL_SetRenderDrawColor>},
    {"SDL_SetTextureScaleMode", setSymbolPointer<SDL_SetTextureScaleMode>},
    {"SDL_StartTextInput", setSymbolPointer<SDL_StartTextInput>},
    {"SDL_UnlockTexture", setSymbolPointer<SDL_UnlockTexture>},
};

}  // namespace

std::string sdlVideoDrivers(const char* x11Display, const char* waylandDisplay) {
  std::string drivers;
  if (x11Display != nullptr && *x11Display != '\0') drivers = "x11";
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
    // The comma is needed only behind x11: both displays give "x11,wayland", Wayland alone gives
    // "wayland".
    drivers += drivers.empty() ? "wayland" : ",wayland";
  }
  return drivers;
}

bool loadSdl(std::string& why, const char* library) {
  return loadSharedLibrary(library, kFunctions, why);
}

}  // namespace platform
