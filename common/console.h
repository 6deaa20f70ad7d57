#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/ending.h"
#include "common/numbers.h"

namespace platform {
class Printer;
}

namespace common {

enum class PromptForm { Plain, Question };  // Question adds "? " to the prompt
enum class AfterEnter { LineBreak, KeepLine };

// Where inputLine stores each item; the type of the target is the item's type.
using InputTarget = std::variant<std::int16_t*, float*, double*, std::string*>;

// Typed lines longer than this are cut here; the rest of the line is dropped.
inline constexpr std::size_t kMaxInputLine = 255;

void clearScreen();
void setCursor(int row, int column);
void setColours(int foreground, int background);
void printText(std::string_view text, Ending ending = Ending::Stay);
// The free form followed by one blank.
void printNumber(Number value, Ending ending = Ending::Stay);
void lineBreak();
// Prints each line with a line break; with a width, each is filled with blanks to it.
void printLines(std::span<const std::string_view> lines, std::size_t width = 0);
// A pause for any key; the key is read and dropped so that it never reaches the next prompt.
void pressAnyKey();
// Prompts and reads one line into the targets; asks again ("Redo from start")
// until the line is good. Stores nothing before the whole line is good.
void inputLine(std::string_view prompt, PromptForm form, AfterEnter after,
               std::initializer_list<InputTarget> targets);
// How many typed lines inputLine has refused with "Redo from start" since the
// process started; a caller compares two counts to learn of refusals between them.
std::size_t refusedLineCount();
// Blocks until a key is pressed; the keystroke stays in the buffer.
void waitKey();
// The next keystroke, or the empty text when none is waiting.
std::string readKey();
std::string upperCase(std::string_view text);

// Switches the screen between text and graphics mode; each switch clears it.
void setGraphicsMode(bool on);
// Graphics mode: a solid line in one of the 16 colours, clipped to the screen.
void drawLine(float x1, float y1, float x2, float y2, int colour);
// The line printer of the program, or null when it has none.
platform::Printer* printer();

}  // namespace common
