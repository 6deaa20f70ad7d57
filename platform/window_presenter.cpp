#include "platform/window_presenter.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/machine.h"
#include "platform/sdl.h"

namespace platform {
namespace {

constexpr const char* kTitle = "Tollan chart";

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
    if (__lsan_disable != nullptr) __lsan_disable();
  }
  ~LeakCheckPause() {
    if (__lsan_enable != nullptr) __lsan_enable();
  }
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// The next code point of UTF-8 text, or U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at++]);
  int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (length < 0) return 0xFFFD;
  char32_t ch = length == 0 ? lead : lead & (0x3F >> length);
  for (; length > 0; --length) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    ch = (ch << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return ch;
}

struct SpecialKey {
  SDL_Keycode sym;
  unsigned char scanCode;
};

constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_UP, scan::kUp},         {SDLK_DOWN, scan::kDown},         {SDLK_LEFT, scan::kLeft},
    {SDLK_RIGHT, scan::kRight},   {SDLK_HOME, scan::kHome},         {SDLK_END, scan::kEnd},
    {SDLK_PAGEUP, scan::kPageUp}, {SDLK_PAGEDOWN, scan::kPageDown}, {SDLK_INSERT, scan::kInsert},
    {SDLK_DELETE, scan::kDelete}, {SDLK_F11, scan::kF11},           {SDLK_F12, scan::kF12},
};

// Keys that produce no text input event; true when one was added.
bool keyDown(const SDL_KeyboardEvent& key, Keyboard& keyboard) {
  const SDL_Keycode sym = key.keysym.sym;
  if ((key.keysym.mod & KMOD_CTRL) && sym == SDLK_c) {
    interruptSignal = 1;
    return false;
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      keyboard.pushChar(kEnter);
      return true;
    case SDLK_BACKSPACE:
      keyboard.pushChar(kBackspace);
      return true;
    case SDLK_ESCAPE:
      keyboard.pushChar(kEscape);
      return true;
    case SDLK_TAB:
      keyboard.pushChar('\t');
      return true;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
      if (key.repeat) return false;
      keyboard.pushModifierPress();
      return true;
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    keyboard.pushSpecial(static_cast<unsigned char>(scan::kF1 + (sym - SDLK_F1)));
    return true;
  }
  for (const SpecialKey& entry : kSpecialKeys) {
    if (entry.sym == sym) {
      keyboard.pushSpecial(entry.scanCode);
      return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<WindowPresenter> WindowPresenter::open() {
  // The program's own handlers must stay in charge of Ctrl-C and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Whole pixels, so that every screen pixel keeps its exact colour.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  LeakCheckPause pause;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  std::unique_ptr<WindowPresenter> presenter(new WindowPresenter());
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kWindowWidth + 64 &&
      usable.h >= 2 * kWindowHeight + 64) {
    scale = 2;
  }
  presenter->window_ =
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kWindowWidth,
                       scale * kWindowHeight, SDL_WINDOW_RESIZABLE);
  if (presenter->window_ == nullptr) return nullptr;
  presenter->renderer_ = SDL_CreateRenderer(presenter->window_, -1, 0);
  if (presenter->renderer_ == nullptr) {
    presenter->renderer_ = SDL_CreateRenderer(presenter->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (presenter->renderer_ == nullptr) return nullptr;
  SDL_RenderSetLogicalSize(presenter->renderer_, kWindowWidth, kWindowHeight);
  presenter->texture_ =
      SDL_CreateTexture(presenter->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        kGraphicsWidth, kGraphicsHeight);
  if (presenter->texture_ == nullptr) return nullptr;
  SDL_StartTextInput();
  return presenter;
}

WindowPresenter::~WindowPresenter() {
  LeakCheckPause pause;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void WindowPresenter::present(const GraphicsScreen& graphics) {
  if (shownOnce_ && graphics.generation() == shownGeneration_) return;
  LeakCheckPause pause;
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
  const GraphicsScreen::Pixels& pixels = graphics.pixels();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target) + y * pitch);
    const std::uint8_t* source = &pixels[y * kGraphicsWidth];
    for (int x = 0; x < kGraphicsWidth; ++x) line[x] = 0xFF000000u | kPcPalette[source[x] & 15];
  }
  SDL_UnlockTexture(texture_);
  shownGeneration_ = graphics.generation();
  shownOnce_ = true;
  show();
}

void WindowPresenter::show() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool WindowPresenter::pumpEvents(Keyboard& keyboard) {
  LeakCheckPause pause;
  bool added = false;
  SDL_Event event;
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
          if (shownOnce_) show();
        }
        break;
      case SDL_TEXTINPUT: {
        const std::string_view text(event.text.text, std::strlen(event.text.text));
        for (std::size_t at = 0; at < text.size();) {
          const int byte = unicodeToCp437(nextCodePoint(text, at));
          if (byte <= 0) continue;
          keyboard.pushChar(static_cast<char>(byte));
          added = true;
        }
        break;
      }
      case SDL_KEYDOWN:
        added = keyDown(event.key, keyboard) || added;
        break;
      default:
        break;
    }
  }
  return added;
}

}  // namespace platform
