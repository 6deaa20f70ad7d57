#pragma once

#include <string>

#include "platform/machine.h"

namespace platform {

// Used when standard input or output is not a terminal: keys are the bytes of
// standard input (a line feed or CR LF is Enter) and the output is a plain
// transcript of what is printed.
class StreamDriver : public Driver {
 public:
  StreamDriver(int inputFd, int outputFd);
  ~StreamDriver() override;

  void onText(std::string_view text) override;
  void onLineBreak() override;
  void onClear() override;
  WaitResult waitForInput(Machine& machine) override;
  void pollInput(Machine& machine) override;
  bool redirected() const override { return true; }
  void shutdown(Machine& machine) override;

 private:
  // Reads what standard input offers; blocking or not. False at its end.
  bool readInput(Machine& machine, bool block);
  void flushOutput();

  int inputFd_;
  int outputFd_;
  bool inputEnded_ = false;
  bool lastWasCarriageReturn_ = false;
  std::string pending_;
  std::string unread_;
};

// Handlers for SIGINT, SIGTERM and SIGHUP that only set interruptSignal and
// interruptNumber, so the program can end the orderly way with its files
// closed and the status 128 + the signal.
void installInterruptHandlers();

}  // namespace platform
