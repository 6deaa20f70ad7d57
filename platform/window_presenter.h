#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics_screen.h"
#include "platform/keyboard.h"
#include "platform/picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

inline constexpr int kWindowWidth = 640;
// 350 rows shown 480 high: the 4:3 shape of the monitor the screen was made for.
inline constexpr int kWindowHeight = kShownHeight;

// The whole factor at which the window opens on a display whose usable area
// (the screen less its panels) is usableWidth x usableHeight: the largest at
// which kWindowWidth x kWindowHeight fits, and 1 where not even that fits.
int windowFactor(int usableWidth, int usableHeight);

// A desktop window that shows the graphics screen and passes the keys typed
// in it to the keyboard.
class WindowPresenter {
 public:
  // Loads SDL, starts its video and opens the window under `title` ("Tollan
  // chart" when empty); nothing when SDL is not installed, there is no display
  // or SDL fails, and then `whyNot` (when given) tells why in a few words, and
  // the caller draws the screen some other way.
  static std::unique_ptr<WindowPresenter> open(std::string_view title = {},
                                               std::string* whyNot = nullptr);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Redraws the window when the screen changed since the last call. The
  // picture fills the window as fitPicture says, centred with black around
  // it, and smoothed only where the window is smaller than the screen.
  void present(const GraphicsScreen& graphics);
  // Handles the window's pending events: keys into the keyboard, a modifier
  // pressed alone as a modifier press, closing the window as an interrupt.
  // True when a keystroke or a modifier press was added.
  bool pumpEvents(Keyboard& keyboard);

 private:
  WindowPresenter() = default;
  static std::unique_ptr<WindowPresenter> openWindow(std::string_view title);
  void show();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::uint64_t shownGeneration_ = 0;
  bool shownOnce_ = false;
};

}  // namespace platform
