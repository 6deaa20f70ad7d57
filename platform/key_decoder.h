#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A key as the terminal library reports it: a key code (arrows, function keys,
// KEY_RESIZE...) or a typed character.
struct TerminalKey {
  bool isKeyCode;
  std::uint32_t value;
};

// The machine's keystroke for a key: a character, or NUL plus a PC scan code;
// the empty text when the PC keyboard has no such key.
std::string decodeKey(TerminalKey key);

// A key pressed in the window as SDL reports it: its key code (SDLK_...), the
// modifier keys held with it (KMOD_...) and whether it is an auto-repeat.
struct WindowKey {
  std::int32_t sym;
  std::uint16_t modifiers;
  bool repeat;
};

// What a key pressed in the window means to the machine.
struct WindowKeyEffect {
  enum class Kind { None, Keystroke, ModifierPress, Interrupt };
  Kind kind = Kind::None;
  std::string keystroke;
  bool operator==(const WindowKeyEffect&) const = default;
};

// The effect of a key pressed in the window. Keys that type a character give
// no keystroke here: that character arrives as text (decodeWindowText), which
// knows the keyboard layout. Ctrl-C is an interrupt, as in the terminal; a
// modifier key is a modifier press, except when it repeats.
WindowKeyEffect decodeWindowKey(WindowKey key);

// The keystrokes of text typed in the window (UTF-8), one character each: the
// PC character set byte of every character that has one; others are dropped.
std::string decodeWindowText(std::string_view text);

}  // namespace platform
