/*
 * Checks the key decoder with tables of inputs and expected keystrokes, one table per test. The
 * first three tests cover decodeKey with typed characters, characters outside ASCII and curses key
 * codes; the last two cover decodeWindowKey and decodeWindowText. A new key or character needs
 * only a new row, and the value streamed after each check tells which row failed.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/curses.h"
#include "platform/keyboard.h"
#include "platform/sdl.h"

namespace platform {
namespace {

// Repeats the decoder's own helper, which is hidden in that file's unnamed namespace. The list
// form keeps the leading NUL that a C string would lose.
std::string special(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

TEST(KeyDecoder, CharactersAndEditingKeys) {
  // Several inputs share a keystroke: carriage return and line feed both give "\r", 127 and 8 both
  // give "\b". Control characters without a key of their own, such as 1 and 3, give the empty
  // text.
  struct Case {
    std::uint32_t ch;
    std::string keystroke;
  } cases[] = {
      {'a', "a"},   {'Z', "Z"},   {' ', " "},  {'~', "~"}, {'7', "7"},
      {'\r', "\r"}, {'\n', "\r"}, {127, "\b"}, {8, "\b"},  {27, "\x1b"},
      {'\t', "\t"}, {1, ""},      {3, ""},     {0, ""},    {0x1F, ""},
  };
  // The false marks the value as a typed character; the same number with true would be looked up
  // as a curses key code.
  for (const Case& c : cases) EXPECT_EQ(c.keystroke, decodeKey({false, c.ch})) << c.ch;
}

TEST(KeyDecoder, NonAsciiCharactersBecomeTheirCodePageByte) {
  // Two rows cross the control range on purpose of the check: U+263A gives byte 1 although a typed
  // 1 gives nothing, and U+2302 gives byte 0x7F although a typed 0x7F is Backspace. The last four
  // rows have no byte in the PC character set, including one beyond 16 bits.
  struct Case {
    char32_t ch;
    std::string keystroke;
  } cases[] = {
      {U'é', "\x82"}, {U'Ç', "\x80"}, {U'ü', "\x81"}, {U'£', "\x9C"}, {U'░', "\xB0"},
      {U'─', "\xC4"}, {U'α', "\xE0"}, {U'²', "\xFD"}, {U'☺', "\x01"}, {U'⌂', "\x7F"},
      {U'€', ""},     {U'中', ""},    {0x1F600, ""},  {0xFFFF, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.keystroke, decodeKey({false, static_cast<std::uint32_t>(c.ch)}))
        << static_cast<std::uint32_t>(c.ch);
  }
}

TEST(KeyDecoder, SpecialKeysBecomeScanCodes) {
  // The scan codes are written as numbers, not as the scan constants, so that a wrong constant in
  // keyboard.h fails here instead of agreeing with itself. F10 is 0x44, the end of the run from
  // 0x3B, and F11 jumps to 0x85.
  struct Case {
    int code;
    std::string keystroke;
  } cases[] = {
      {KEY_UP, special(0x48)},
      {KEY_DOWN, special(0x50)},
      {KEY_LEFT, special(0x4B)},
      {KEY_RIGHT, special(0x4D)},
      {KEY_HOME, special(0x47)},
      {KEY_END, special(0x4F)},
      {KEY_PPAGE, special(0x49)},
      {KEY_NPAGE, special(0x51)},
      {KEY_IC, special(0x52)},
      {KEY_DC, special(0x53)},
      // The keypad's corners without Num Lock are Home, PgUp, End and PgDn.
      {KEY_A1, special(0x47)},
      {KEY_A3, special(0x49)},
      {KEY_C1, special(0x4F)},
      {KEY_C3, special(0x51)},
      {KEY_F0 + 1, special(0x3B)},
      {KEY_F0 + 5, special(0x3F)},
      {KEY_F0 + 10, special(0x44)},
      {KEY_F0 + 11, special(0x85)},
      {KEY_F0 + 12, special(0x86)},
      {KEY_ENTER, "\r"},
      {KEY_BACKSPACE, "\b"},
      {KEY_F0 + 13, ""},
      {KEY_MOUSE, ""},
      {KEY_RESIZE, ""},
      // The centre of the keypad has no keystroke of its own.
      {KEY_B2, ""},
  };
  for (const Case& c : cases) {
    // The true sends the value down the key code branch of decodeKey.
    EXPECT_EQ(c.keystroke, decodeKey({true, static_cast<std::uint32_t>(c.code)})) << c.code;
  }
}

TEST(KeyDecoder, WindowKeys) {
  using Kind = WindowKeyEffect::Kind;
  // The default effect has kind None and an empty keystroke, which is what decodeWindowKey returns
  // for a key it passes over.
  const WindowKeyEffect none{};
  const WindowKeyEffect modifier{Kind::ModifierPress, {}};
  const WindowKeyEffect interrupt{Kind::Interrupt, {}};
  auto keystroke = [](std::string text) { return WindowKeyEffect{Kind::Keystroke, text}; };
  // The repeat flag matters only for the modifier keys: Return, Right and Ctrl-C give the same
  // effect when repeating, while a repeating Shift or Ctrl gives none.
  struct Case {
    SDL_Keycode sym;
    std::uint16_t modifiers;
    bool repeat;
    WindowKeyEffect effect;
  } cases[] = {
      {SDLK_RETURN, KMOD_NONE, false, keystroke("\r")},
      {SDLK_KP_ENTER, KMOD_NONE, false, keystroke("\r")},
      {SDLK_RETURN, KMOD_NONE, true, keystroke("\r")},
      {SDLK_BACKSPACE, KMOD_NONE, false, keystroke("\b")},
      {SDLK_ESCAPE, KMOD_NONE, false, keystroke("\x1b")},
      {SDLK_TAB, KMOD_NONE, false, keystroke("\t")},
      {SDLK_TAB, KMOD_LSHIFT, false, keystroke("\t")},
      {SDLK_UP, KMOD_NONE, false, keystroke(special(0x48))},
      {SDLK_DOWN, KMOD_NONE, false, keystroke(special(0x50))},
      {SDLK_LEFT, KMOD_NONE, false, keystroke(special(0x4B))},
      {SDLK_RIGHT, KMOD_NONE, true, keystroke(special(0x4D))},
      {SDLK_HOME, KMOD_NONE, false, keystroke(special(0x47))},
      {SDLK_END, KMOD_NONE, false, keystroke(special(0x4F))},
      {SDLK_PAGEUP, KMOD_NONE, false, keystroke(special(0x49))},
      {SDLK_PAGEDOWN, KMOD_NONE, false, keystroke(special(0x51))},
      {SDLK_INSERT, KMOD_NONE, false, keystroke(special(0x52))},
      {SDLK_DELETE, KMOD_NONE, false, keystroke(special(0x53))},
      {SDLK_F1, KMOD_NONE, false, keystroke(special(0x3B))},
      {SDLK_F5, KMOD_NONE, false, keystroke(special(0x3F))},
      {SDLK_F10, KMOD_NONE, false, keystroke(special(0x44))},
      {SDLK_F11, KMOD_NONE, false, keystroke(special(0x85))},
      {SDLK_F12, KMOD_NONE, false, keystroke(special(0x86))},
      {SDLK_F13, KMOD_NONE, false, none},
      // A modifier pressed alone ends a wait for a key, but holding it down does not.
      {SDLK_LSHIFT, KMOD_LSHIFT, false, modifier},
      {SDLK_RSHIFT, KMOD_RSHIFT, false, modifier},
      {SDLK_LCTRL, KMOD_LCTRL, false, modifier},
      {SDLK_RCTRL, KMOD_RCTRL, false, modifier},
      {SDLK_LALT, KMOD_LALT, false, modifier},
      {SDLK_RALT, KMOD_RALT, false, modifier},
      {SDLK_LSHIFT, KMOD_LSHIFT, true, none},
      {SDLK_LCTRL, KMOD_LCTRL, true, none},
      {SDLK_CAPSLOCK, KMOD_NONE, false, none},
      {SDLK_c, KMOD_LCTRL, false, interrupt},
      {SDLK_c, KMOD_RCTRL, true, interrupt},
      {SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, false, interrupt},
      // Typing keys give their character as text, not here.
      {SDLK_c, KMOD_NONE, false, none},
      {SDLK_c, KMOD_LSHIFT, false, none},
      {SDLK_c, KMOD_LALT, false, none},
      {SDLK_a, KMOD_LCTRL, false, none},
      {SDLK_SPACE, KMOD_NONE, false, none},
      {SDLK_KP_8, KMOD_NONE, false, none},
  };
  for (const Case& c : cases) {
    const WindowKeyEffect effect = decodeWindowKey({c.sym, c.modifiers, c.repeat});
    // Kind and keystroke are compared apart, so a failure tells which of the two is wrong. The
    // repeat flag is printed because the same key can stand in the table with both values.
    EXPECT_EQ(c.effect.kind, effect.kind) << c.sym << " repeat " << c.repeat;
    EXPECT_EQ(c.effect.keystroke, effect.keystroke) << c.sym;
  }
}

TEST(KeyDecoder, WindowTextBecomesCodePageCharacters) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xA3"
  // directly followed by 5, a or b would be read as one longer escape. The bytes E2 94 80 and E2
  // 96 88 are U+2500 and U+2588, which become 0xC4 and 0xDB.
  struct Case {
    std::string text;
    std::string keystrokes;
  } cases[] = {
      {"a", "a"},
      {"A~ ", "A~ "},
      {"\xC3\xA9", "\x82"},
      {"\xC2\xA3"
       "5",
       "\x9C"
       "5"},
      {"\xE2\x94\x80\xE2\x96\x88", "\xC4\xDB"},
      {"\xE2\x8C\x82", "\x7F"},
      {"", ""},
      // Characters the PC has no byte for are dropped, the rest kept.
      {"a\xE2\x82\xAC"
       "b",
       "ab"},
      {"\xF0\x9F\x98\x80", ""},
      // Control characters are keys of their own, never text.
      {"\t\r\x7F", ""},
      // Malformed UTF-8 loses only its broken part.
      {"\xC3"
       "a",
       "a"},
      {"\x80"
       "b",
       "b"},
      {"c\xE2\x94", "c"},
  };
  // A sequence cut off by the end of the text, as in the last row, must vanish without a keystroke
  // and without reading past the end.
  for (const Case& c : cases) EXPECT_EQ(c.keystrokes, decodeWindowText(c.text)) << c.text;
}

}  // namespace
}  // namespace platform
