#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics_screen.h"
#include "platform/keyboard.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The RGB values (0xRRGGBB) of the sixteen PC colours.
inline constexpr std::array<std::uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

inline constexpr int kWindowWidth = 640;
// 350 rows shown 480 high: the 4:3 shape of the monitor the screen was made for.
inline constexpr int kWindowHeight = 480;

// A desktop window that shows the graphics screen and passes the keys typed
// in it to the keyboard.
class WindowPresenter {
 public:
  // Loads SDL, starts its video and opens the window; nothing when SDL is not
  // installed, there is no display or SDL fails, and then `whyNot` (when given)
  // tells why in a few words, and the caller draws the screen some other way.
  static std::unique_ptr<WindowPresenter> open(std::string* whyNot = nullptr);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Redraws the window when the screen changed since the last call.
  void present(const GraphicsScreen& graphics);
  // Handles the window's pending events: keys into the keyboard, a modifier
  // pressed alone as a modifier press, closing the window as an interrupt.
  // True when a keystroke or a modifier press was added.
  bool pumpEvents(Keyboard& keyboard);

 private:
  WindowPresenter() = default;
  static std::unique_ptr<WindowPresenter> openWindow();
  void show();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::uint64_t shownGeneration_ = 0;
  bool shownOnce_ = false;
};

}  // namespace platform
