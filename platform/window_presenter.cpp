/*
 * Shows the graphics screen in an SDL window and turns the window's events into keystrokes. open
 * picks the video drivers and loads SDL, then openWindow builds window, renderer and texture in
 * that order, each needing the one before. present copies a changed picture into the texture and
 * show draws the texture scaled to the window; pumpEvents calls show by itself when the window
 * needs repainting. Closing the window sets interruptSignal instead of ending anything here.
 */
#include "platform/window_presenter.h"

#include <algorithm>
#include <cstdlib>

#include "platform/key_decoder.h"
#include "platform/machine.h"
#include "platform/sdl.h"

namespace platform {
namespace {

constexpr std::string_view kTitle = "Tollan chart";

}  // namespace

// Present only in a sanitizer build: the leak checker's switches.
extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

namespace {

// SDL, the display libraries it loads and D-Bus keep some memory for good;
// the leak checker is told to ignore what is allocated inside SDL's calls.
class LeakCheckPause {
 public:
  LeakCheckPause() {
    // A weak function that nothing defines has a null address, so calling it untested would crash
    // an ordinary build.
    if (__lsan_disable != nullptr) __lsan_disable();
  }
  ~LeakCheckPause() {
    if (__lsan_enable != nullptr) __lsan_enable();
  }
  // A copy's destructor would enable the checker once more than it was disabled.
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// Passes a key pressed in the window on; true when a keystroke or a modifier
// press was added.
bool pressKey(const SDL_KeyboardEvent& event, Keyboard& keyboard) {
  const WindowKeyEffect effect =
      decodeWindowKey({event.keysym.sym, event.keysym.mod, event.repeat != 0});
  switch (effect.kind) {
    case WindowKeyEffect::Kind::Keystroke:
      keyboard.push(effect.keystroke);
      return true;
    case WindowKeyEffect::Kind::ModifierPress:
      keyboard.pushModifierPress();
      return true;
    case WindowKeyEffect::Kind::Interrupt:
      // Only the flag is set and no key is added, hence false.
      interruptSignal = 1;
      return false;
    case WindowKeyEffect::Kind::None:
      break;
  }
  return false;
}

}  // namespace

int windowFactor(int usableWidth, int usableHeight) {
  // The tighter direction decides: room for 3 windows across but 2 down gives 2. A display smaller
  // than one window still gives 1.
  return std::max(1, std::min(usableWidth / kWindowWidth, usableHeight / kWindowHeight));
}

std::unique_ptr<WindowPresenter> WindowPresenter::open(std::string_view title,
                                                       std::string* whyNot) {
  std::string why;
  std::unique_ptr<WindowPresenter> presenter;
  {
    LeakCheckPause pause;
    const std::string drivers =
        sdlVideoDrivers(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (drivers.empty()) {
      why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    } else if (loadSdl(why)) {
      // A user's SDL_VIDEODRIVER still wins: a hint set here yields to the environment.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
      presenter = openWindow(title);
    }
    if (!presenter && why.empty()) why = SDL_GetError();
  }
  // The caller may pass null for whyNot, and on success the string is left untouched.
  if (!presenter && whyNot != nullptr) *whyNot = why.empty() ? "SDL opened no window" : why;
  return presenter;
}

std::unique_ptr<WindowPresenter> WindowPresenter::openWindow(std::string_view title) {
  // The program's own handlers must stay in charge of Ctrl-C and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Whole pixels, so that every screen pixel keeps its exact colour.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  LeakCheckPause pause;
  // No presenter exists yet, so its destructor does not shut down a subsystem that never started.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // From here on an early return destroys the presenter, which releases whatever had been created
  // by then.
  std::unique_ptr<WindowPresenter> presenter(new WindowPresenter());
  int scale = 1;
  SDL_Rect usable;
  // When the usable area is unknown, the scale stays 1.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = windowFactor(usable.w, usable.h);
  const std::string name(title.empty() ? kTitle : title);
  presenter->window_ =
      SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       scale * kWindowWidth, scale * kWindowHeight, SDL_WINDOW_RESIZABLE);
  if (presenter->window_ == nullptr) return nullptr;
  presenter->renderer_ = SDL_CreateRenderer(presenter->window_, -1, 0);
  if (presenter->renderer_ == nullptr) {
    // The first try leaves the choice of renderer to SDL; drawing in software is the fallback.
    presenter->renderer_ = SDL_CreateRenderer(presenter->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (presenter->renderer_ == nullptr) return nullptr;
  // The texture keeps the picture's own size whatever the window's; it is a streaming one because
  // present locks and rewrites it.
  presenter->texture_ =
      SDL_CreateTexture(presenter->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        kGraphicsWidth, kGraphicsHeight);
  if (presenter->texture_ == nullptr) return nullptr;
  // Turns on the SDL_TEXTINPUT events from which pumpEvents takes typed characters.
  SDL_StartTextInput();
  return presenter;
}

WindowPresenter::~WindowPresenter() {
  LeakCheckPause pause;
  // Released in the reverse order of creation, the window after the renderer that draws in it.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void WindowPresenter::present(const GraphicsScreen& graphics) {
  // shownOnce_ is needed besides the number, because the first picture's generation could equal
  // the initial shownGeneration_.
  if (shownOnce_ && graphics.generation() == shownGeneration_) return;
  LeakCheckPause pause;
  void* target = nullptr;
  int pitch = 0;
  // Returning before shownGeneration_ is updated lets the next call try the same picture again.
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
  const GraphicsScreen::Pixels& pixels = graphics.pixels();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    // The pitch counts bytes and may exceed the width of a row, so each line is found from it and
    // not from kGraphicsWidth.
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target) + y * pitch);
    const std::uint8_t* source = &pixels[y * kGraphicsWidth];
    // The mask keeps the palette index within 0 to 15, and the top byte makes the pixel opaque.
    for (int x = 0; x < kGraphicsWidth; ++x) line[x] = 0xFF000000u | kPcPalette[source[x] & 15];
  }
  SDL_UnlockTexture(texture_);
  shownGeneration_ = graphics.generation();
  shownOnce_ = true;
  show();
}

// Draws from the texture alone, so a repaint needs no GraphicsScreen.
void WindowPresenter::show() {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const PictureSize size = fitPicture(width, height);
  // Centres the picture: one 960 wide in an output of 1000 starts at x = 20.
  const SDL_Rect place{(width - size.width) / 2, (height - size.height) / 2, size.width,
                       size.height};
  // Growing repeats whole pixels; shrinking blends them, so that no glyph loses a stroke.
  const bool shrinking = size.width < kGraphicsWidth || size.height < kGraphicsHeight;
  SDL_SetTextureScaleMode(texture_, shrinking ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Paints the margins that the picture does not cover.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  SDL_RenderPresent(renderer_);
}

bool WindowPresenter::pumpEvents(Keyboard& keyboard) {
  LeakCheckPause pause;
  bool added = false;
  SDL_Event event;
  // Empties the whole queue, so one call may add several keys.
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        interruptSignal = 1;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          interruptSignal = 1;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Before the first present the texture holds no picture to repaint.
          if (shownOnce_) show();
        }
        break;
      case SDL_TEXTINPUT:
        for (char ch : decodeWindowText(event.text.text)) {
          keyboard.pushChar(ch);
          added = true;
        }
        break;
      case SDL_KEYDOWN:
        // pressKey stands first because || would skip the call, and lose the key, once added is
        // true.
        added = pressKey(event.key, keyboard) || added;
        break;
      default:
        break;
    }
  }
  return added;
}

}  // namespace platform
