/*
 * Turns key events of the terminal (curses) and of the window (SDL) into the keystrokes of a PC
 * keyboard. Terminal keys go through decodeKey alone. Window input takes two paths that must not
 * overlap: decodeWindowKey handles keys without a character of their own, and decodeWindowText
 * handles typed text, so a letter is not entered twice. The functions keep no state between calls.
 */
#include "platform/key_decoder.h"

#include <cstddef>

#include "platform/charset.h"
#include "platform/curses.h"
#include "platform/keyboard.h"
#include "platform/sdl.h"

namespace platform {
namespace {

struct KeyCode {
  int code;
  unsigned char scanCode;
};

// Curses key codes of the special keys of a PC keyboard. The keypad's corner
// keys are what some terminals send for Home, PgUp, End and PgDn.
constexpr KeyCode kSpecialKeys[] = {
    {KEY_UP, scan::kUp},        {KEY_DOWN, scan::kDown},      {KEY_LEFT, scan::kLeft},
    {KEY_RIGHT, scan::kRight},  {KEY_HOME, scan::kHome},      {KEY_END, scan::kEnd},
    {KEY_PPAGE, scan::kPageUp}, {KEY_NPAGE, scan::kPageDown}, {KEY_IC, scan::kInsert},
    {KEY_DC, scan::kDelete},    {KEY_A1, scan::kHome},        {KEY_A3, scan::kPageUp},
    {KEY_C1, scan::kEnd},       {KEY_C3, scan::kPageDown},    {KEY_F0 + 11, scan::kF11},
    {KEY_F0 + 12, scan::kF12},
};

struct WindowSpecialKey {
  SDL_Keycode sym;
  unsigned char scanCode;
};

// SDL key codes of the special keys that the window passes on.
constexpr WindowSpecialKey kWindowSpecialKeys[] = {
    {SDLK_UP, scan::kUp},         {SDLK_DOWN, scan::kDown},         {SDLK_LEFT, scan::kLeft},
    {SDLK_RIGHT, scan::kRight},   {SDLK_HOME, scan::kHome},         {SDLK_END, scan::kEnd},
    {SDLK_PAGEUP, scan::kPageUp}, {SDLK_PAGEDOWN, scan::kPageDown}, {SDLK_INSERT, scan::kInsert},
    {SDLK_DELETE, scan::kDelete}, {SDLK_F11, scan::kF11},           {SDLK_F12, scan::kF12},
};

// The braces build a string of exactly two characters; a C string starting with NUL would come out
// empty.
std::string special(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace

std::string decodeKey(TerminalKey key) {
  if (key.isKeyCode) {
    const int code = static_cast<int>(key.value);
    if (code == KEY_ENTER) return std::string(1, kEnter);
    if (code == KEY_BACKSPACE) return std::string(1, kBackspace);
    // F1 to F10 have consecutive codes on both sides: KEY_F0 + 5 gives 0x3B + 4 = 0x3F. F11 and
    // F12 break the run with 0x85 and 0x86, so they are in the table.
    if (code >= KEY_F0 + 1 && code <= KEY_F0 + 10) {
      return special(static_cast<unsigned char>(scan::kF1 + (code - KEY_F0 - 1)));
    }
    for (const KeyCode& entry : kSpecialKeys) {
      if (entry.code == code) return special(entry.scanCode);
    }
    return {};
  }
  const char32_t ch = key.value;
  // These cases come before the control character test below, which would otherwise swallow Enter,
  // Tab, Escape and Backspace. Both 0x7F and 8 count as Backspace, since terminals differ in which
  // one they send.
  switch (ch) {
    case U'\r':
    case U'\n':
      return std::string(1, kEnter);
    case 0x7F:
    case U'\b':
      return std::string(1, kBackspace);
    case 0x1B:
      return std::string(1, kEscape);
    case U'\t':
      return "\t";
    default:
      break;
  }
  // Other control characters have no key of their own on the PC.
  if (ch < 0x20) return {};
  // The result may itself be below 0x20: U+263A becomes byte 1. The test above looks at the code
  // point, not at this byte.
  const int byte = unicodeToCp437(ch);
  if (byte < 0) return {};
  return std::string(1, static_cast<char>(byte));
}

WindowKeyEffect decodeWindowKey(WindowKey key) {
  using Kind = WindowKeyEffect::Kind;
  const SDL_Keycode sym = key.sym;
  // Tested before the switch, and with either Ctrl key: any other modifiers or an auto-repeat do
  // not prevent the interrupt.
  if ((key.modifiers & KMOD_CTRL) && sym == SDLK_c) return {Kind::Interrupt, {}};
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {Kind::Keystroke, std::string(1, kEnter)};
    case SDLK_BACKSPACE:
      return {Kind::Keystroke, std::string(1, kBackspace)};
    case SDLK_ESCAPE:
      return {Kind::Keystroke, std::string(1, kEscape)};
    case SDLK_TAB:
      return {Kind::Keystroke, "\t"};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
      // A held modifier repeats; counting each repeat would end one wait for a key after another.
      if (key.repeat) return {};
      return {Kind::ModifierPress, {}};
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    return {Kind::Keystroke, special(static_cast<unsigned char>(scan::kF1 + (sym - SDLK_F1)))};
  }
  for (const WindowSpecialKey& entry : kWindowSpecialKeys) {
    if (entry.sym == sym) return {Kind::Keystroke, special(entry.scanCode)};
  }
  return {};
}

std::string decodeWindowText(std::string_view text) {
  std::string keystrokes;
  // The loop has no step of its own: nextCodePoint moves at past the bytes it has read.
  for (std::size_t at = 0; at < text.size();) {
    const int byte = unicodeToCp437(nextCodePoint(text, at));
    // Zero is dropped along with the negative "no such byte" result, because NUL marks a special
    // key in a keystroke.
    if (byte <= 0) continue;
    keystrokes += static_cast<char>(byte);
  }
  return keystrokes;
}

}  // namespace platform
