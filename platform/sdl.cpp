#include "platform/sdl.h"

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <type_traits>

namespace platform {
namespace {

template <auto& pointer>
void setPointer(void* address) {
  pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
}

struct Function {
  const char* name;
  void (*set)(void*);
};

constexpr Function kFunctions[] = {
    {"SDL_CreateRenderer", setPointer<SDL_CreateRenderer>},
    {"SDL_CreateTexture", setPointer<SDL_CreateTexture>},
    {"SDL_CreateWindow", setPointer<SDL_CreateWindow>},
    {"SDL_DestroyRenderer", setPointer<SDL_DestroyRenderer>},
    {"SDL_DestroyTexture", setPointer<SDL_DestroyTexture>},
    {"SDL_DestroyWindow", setPointer<SDL_DestroyWindow>},
    {"SDL_GetDisplayUsableBounds", setPointer<SDL_GetDisplayUsableBounds>},
    {"SDL_GetError", setPointer<SDL_GetError>},
    {"SDL_GetRendererOutputSize", setPointer<SDL_GetRendererOutputSize>},
    {"SDL_InitSubSystem", setPointer<SDL_InitSubSystem>},
    {"SDL_LockTexture", setPointer<SDL_LockTexture>},
    {"SDL_PollEvent", setPointer<SDL_PollEvent>},
    {"SDL_Quit", setPointer<SDL_Quit>},
    {"SDL_QuitSubSystem", setPointer<SDL_QuitSubSystem>},
    {"SDL_RenderClear", setPointer<SDL_RenderClear>},
    {"SDL_RenderCopy", setPointer<SDL_RenderCopy>},
    {"SDL_RenderPresent", setPointer<SDL_RenderPresent>},
    {"SDL_SetHint", setPointer<SDL_SetHint>},
    {"SDL_SetRenderDrawColor", setPointer<SDL_SetRenderDrawColor>},
    {"SDL_SetTextureScaleMode", setPointer<SDL_SetTextureScaleMode>},
    {"SDL_StartTextInput", setPointer<SDL_StartTextInput>},
    {"SDL_UnlockTexture", setPointer<SDL_UnlockTexture>},
};

}  // namespace

std::string sdlVideoDrivers(const char* x11Display, const char* waylandDisplay) {
  std::string drivers;
  if (x11Display != nullptr && *x11Display != '\0') drivers = "x11";
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
    drivers += drivers.empty() ? "wayland" : ",wayland";
  }
  return drivers;
}

bool loadSdl(std::string& why, const char* library) {
  // Never closed once it proves to be SDL: SDL keeps threads of its own until the process ends.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : std::string(library) + ": cannot be loaded";
    return false;
  }
  // All or nothing, so that a library without one of them leaves no pointer half set.
  std::array<void*, std::size(kFunctions)> addresses{};
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    addresses[i] = ::dlsym(handle, kFunctions[i].name);
    if (addresses[i] == nullptr) {
      why = std::string(library) + ": no function " + kFunctions[i].name;
      ::dlclose(handle);
      return false;
    }
  }
  for (std::size_t i = 0; i < addresses.size(); ++i) kFunctions[i].set(addresses[i]);
  return true;
}

}  // namespace platform
