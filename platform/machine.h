#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/graphics_screen.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/text_screen.h"

namespace platform {

enum class Mode { Text, Graphics };

// Thrown to end the program; caught in main, which closes the files.
struct ProgramExit {
  int status;
};

enum class WaitResult {
  Input,       // a keystroke or a modifier press is waiting
  EndOfInput,  // no key can ever come (end of standard input or of a test script)
  Interrupted  // Ctrl-C, SIGTERM or SIGHUP asked the program to end
};

class Machine;

// Connects the machine to a device. Output events arrive in order; the screen
// model in the machine is always up to date before an event is sent.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual void onText(std::string_view /*text*/) {}
  // Characters the user typed, echoed by the line editor.
  virtual void onTypedText(std::string_view text) { onText(text); }
  virtual void onLineBreak() {}
  virtual void onClear() {}
  // The program placed the cursor; the new place is in the machine's screen.
  virtual void cursorMoved(Machine& /*machine*/) {}
  // Something on the active screen changed; the driver may show it now or later.
  virtual void screenChanged(Machine& /*machine*/) {}
  // The machine switched between text and graphics mode.
  virtual void modeChanged(Machine& /*machine*/) {}
  // Blocks until the keyboard holds a keystroke or a modifier press.
  virtual WaitResult waitForInput(Machine& machine) = 0;
  // Moves keystrokes that have already arrived into the buffer, without waiting.
  virtual void pollInput(Machine& /*machine*/) {}
  // True when console input or output is not an interactive terminal.
  virtual bool redirected() const = 0;
  virtual void pause(std::chrono::milliseconds /*duration*/) {}
  // The program is ending: show the last state and give the device back.
  virtual void shutdown(Machine& /*machine*/) {}
  // One line for the user apart from the screen (standard error of a pipe);
  // `shownOnScreen` when the screen shows it too. A driver whose screen is all
  // the user sees ignores it.
  virtual void reportError(std::string_view /*line*/, bool /*shownOnScreen*/) {}
  // After shutdown: one line left on the terminal once the program's screen is gone.
  virtual void leaveLine(std::string_view /*line*/) {}
};

// The one machine of a program: screens, keyboard, printer and driver.
class Machine {
 public:
  TextScreen text;
  TextScreen graphicsText;  // which cells of the graphics screen hold text
  GraphicsScreen graphics;
  Keyboard keyboard;
  Mode mode = Mode::Text;
  Driver* driver = nullptr;
  Printer* printer = nullptr;
  // What a window showing the graphics screen is called.
  std::string graphicsTitle;
  // What the terminal keeps showing after the program has ended; empty for nothing.
  std::string closingLine;
  // Whether the end of input at a prompt now is the normal end of the program
  // (common::InputMayEndHere), as at Tollan's menu, rather than a dialogue cut short.
  bool inputMayEnd = false;

  TextScreen& screen() { return mode == Mode::Text ? text : graphicsText; }
};

// What lives per process, and why: the machine, because the process has one
// terminal and one keyboard that every program run in it shows and reads; and
// the interrupt flag, because signal handlers can reach nothing else. The rest
// is owned further down: a program's files by runProgram, a run's state by
// the run driver.
namespace detail {
// The machine machine() gives, null until the first is made; the screen calls
// ask for it thousands of times a run, so the question is answered inline.
extern Machine* currentMachine;
Machine& makeFirstMachine();
}  // namespace detail
inline Machine& machine() {
  return detail::currentMachine != nullptr ? *detail::currentMachine : detail::makeFirstMachine();
}
// Gives the program a fresh machine on the given driver (start of a program run).
void resetMachine(Driver& driver, Printer* printer);

// Set by the signal handlers; the key wait acts on it.
extern volatile std::sig_atomic_t interruptSignal;
// The signal that set interruptSignal; 0 when the program was asked to end
// another way (its window closed), which counts as Ctrl-C.
extern volatile std::sig_atomic_t interruptNumber;

// The exit status of an interrupt, as a shell reports a signal: 128 + its number.
int interruptStatus();
// Ends the program as an interrupt at a key wait does, when one has arrived:
// for work that runs long between key waits (reading a slow or endless file).
void endIfInterrupted();

}  // namespace platform
