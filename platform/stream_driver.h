#pragma once

#include <string>

#include "platform/machine.h"

namespace platform {

// Used when standard input or output is not a terminal, or the terminal
// cannot place its cursor: keys are the bytes of standard input (a line feed
// or CR LF is Enter) and the output is a plain transcript of what is printed.
//
// A row that the program writes over in place (the day counter of a run) is
// held back and shows once, as it stands when the program moves on from it,
// and text the program places on another row starts a new transcript line.
// When input and output are one terminal, the terminal echoes what is typed,
// so the transcript does not repeat it. Error lines go to `errorFd` (none
// when it is -1).
class StreamDriver : public Driver {
 public:
  StreamDriver(int inputFd, int outputFd, int errorFd = -1);
  ~StreamDriver() override;

  void onText(std::string_view text) override;
  void onTypedText(std::string_view text) override;
  void onLineBreak() override;
  void onClear() override;
  void cursorMoved(Machine& machine) override;
  WaitResult waitForInput(Machine& machine) override;
  void pollInput(Machine& machine) override;
  bool redirected() const override { return true; }
  void shutdown(Machine& machine) override;
  void reportError(std::string_view line, bool shownOnScreen) override;
  void leaveLine(std::string_view line) override;

 private:
  // Reads what standard input offers; blocking or not. False at its end.
  bool readInput(Machine& machine, bool block);
  void flushOutput();
  // Adds transcript text that is not held back.
  void emit(std::string_view text);
  // Puts the held row into the transcript and holds nothing.
  void releaseHeld();

  // The row the cursor was placed on and what has been written to it since,
  // held while the program may write it over.
  struct HeldRow {
    int row = 0;  // 0 while nothing is held
    std::string text;
    std::string cells;  // the row as the writes left it
    int column = 1;
    bool rewritten = false;  // the cursor came back to the row
    bool lineEnded = false;  // a line break left the row
  };

  int inputFd_;
  int outputFd_;
  int errorFd_;
  bool terminalEchoes_ = false;
  // Input was just taken from an echoing terminal, whose echo has ended the line.
  bool afterTerminalInput_ = false;
  bool inputEnded_ = false;
  bool lastWasCarriageReturn_ = false;
  bool atLineStart_ = true;
  // The transcript's last line has no line end yet.
  bool lineOpen_ = false;
  // The row of the latest hold, kept after it is released.
  int lastHeldRow_ = 0;
  HeldRow held_;
  std::string pending_;
  std::string unread_;
};

}  // namespace platform
