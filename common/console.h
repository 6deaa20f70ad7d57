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
struct PixelBox;
}  // namespace platform

namespace common {

enum class PromptForm { Plain, Question };  // Question adds "? " to the prompt
enum class AfterEnter { LineBreak, KeepLine };

// Where inputLine stores each item; the type of the target is the item's type.
using InputTarget = std::variant<std::int16_t*, float*, double*, std::string*>;

// Typed lines longer than this are cut here; the rest of the line is dropped.
inline constexpr std::size_t kMaxInputLine = 255;

// Thrown when the input ends (a pipe's end, a test script's end) at a prompt
// where the program cannot end normally: a dialogue was cut short, and
// runProgram ends the program with status 1 and says so.
struct InputEnded {
  std::string prompt;
};

// While one lives, the end of input at a prompt is the normal end of the
// program, as at Tollan's menu; anywhere else it cuts a dialogue short.
class InputMayEndHere {
 public:
  InputMayEndHere();
  ~InputMayEndHere();
  InputMayEndHere(const InputMayEndHere&) = delete;
  InputMayEndHere& operator=(const InputMayEndHere&) = delete;

 private:
  bool outer_;
};

void clearScreen();
void setCursor(int row, int column);
void setColours(int foreground, int background);
void printText(std::string_view text, Ending ending = Ending::Stay);
// The free form followed by one blank.
void printNumber(Number value, Ending ending = Ending::Stay);
void lineBreak();
// Blanks the row from the cursor to column 80; the cursor stays.
void clearRestOfRow();
// Prints each line with a line break; with a width, each is filled with blanks to it.
void printLines(std::span<const std::string_view> lines, std::size_t width = 0);
// A pause for any key; the key is read and dropped so that it never reaches the next prompt.
void pressAnyKey();
// The same pause; true when the key was Esc or Q, with which a reader leaves
// a run of pages at any page.
bool pauseOrLeave();
// Prompts and reads one line into the targets; asks again ("Redo from start")
// until the line is good. Stores nothing before the whole line is good.
// Returns false when the line was empty: every item then holds its empty value.
// The line is typed over what stood on the prompt's row, which is blanked first.
bool inputLine(std::string_view prompt, PromptForm form, AfterEnter after,
               std::initializer_list<InputTarget> targets);
// Prompts and reads one line as typed: whatever it holds ends the prompt, and
// characters beyond maxLength are not taken.
std::string inputAnyLine(std::string_view prompt, PromptForm form, AfterEnter after,
                         std::size_t maxLength);
// Blocks until a key is pressed; the keystroke stays in the buffer.
void waitKey();
// The next keystroke, or the empty text when none is waiting.
std::string readKey();

// Switches the screen between text and graphics mode; each switch clears it.
void setGraphicsMode(bool on);
// The name of the graphics screen where it shows in a window of its own: the
// window's title.
void setGraphicsTitle(std::string_view title);
// Graphics mode: a solid line in one of the 16 colours, clipped to the screen.
void drawLine(float x1, float y1, float x2, float y2, int colour);
// The same line with only its part inside `inside` drawn.
void drawLine(float x1, float y1, float x2, float y2, int colour, const platform::PixelBox& inside);
// The line printer of the program, or null when it has none.
platform::Printer* printer();
// True when console input or output is not an interactive terminal (a pipe, a file).
bool redirected();
// The line that stays on the terminal once the program has ended; runProgram shows it.
void setClosingLine(std::string line);

}  // namespace common
