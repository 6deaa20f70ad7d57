#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

// PC scan codes of the special keys; such a key arrives as NUL plus its code.
namespace scan {
inline constexpr unsigned char kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr unsigned char kF11 = 0x85;
inline constexpr unsigned char kF12 = 0x86;
inline constexpr unsigned char kHome = 0x47;
inline constexpr unsigned char kUp = 0x48;
inline constexpr unsigned char kPageUp = 0x49;
inline constexpr unsigned char kLeft = 0x4B;
inline constexpr unsigned char kRight = 0x4D;
inline constexpr unsigned char kEnd = 0x4F;
inline constexpr unsigned char kDown = 0x50;
inline constexpr unsigned char kPageDown = 0x51;
inline constexpr unsigned char kInsert = 0x52;
inline constexpr unsigned char kDelete = 0x53;
}  // namespace scan

inline constexpr char kEnter = '\r';
inline constexpr char kBackspace = '\b';
inline constexpr char kEscape = '\x1b';

// The type-ahead buffer. A keystroke is one character, or NUL plus a scan code.
// A modifier key pressed alone produces no keystroke, only a press that ends a
// wait for a key.
class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 4096;

  void pushChar(char ch) { push(std::string(1, ch)); }
  // Keystrokes beyond the buffer's capacity are dropped, as a full PC buffer beeps.
  void push(std::string keystroke) {
    if (keys_.size() < kCapacity) keys_.push_back(std::move(keystroke));
  }
  void pushModifierPress() { ++modifierPresses_; }

  bool hasKey() const { return !keys_.empty(); }
  // Removes and returns the next keystroke, or the empty text.
  std::string take() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  // Consumes one pending modifier press; true when there was one.
  bool takeModifierPress() {
    if (modifierPresses_ == 0) return false;
    --modifierPresses_;
    return true;
  }
  void clear() {
    keys_.clear();
    modifierPresses_ = 0;
  }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
  std::size_t modifierPresses_ = 0;
};

}  // namespace platform
