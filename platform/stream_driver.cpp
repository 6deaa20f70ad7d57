#include "platform/stream_driver.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/signals.h"
#include "platform/write_all.h"

namespace platform {

StreamDriver::StreamDriver(int inputFd, int outputFd, int errorFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      errorFd_(errorFd),
      terminalEchoes_(::isatty(inputFd) && ::isatty(outputFd)) {
  installInterruptHandlers();
}

StreamDriver::~StreamDriver() {
  releaseHeld();
  flushOutput();
  restoreInterruptHandlers();
}

void StreamDriver::emit(std::string_view text) {
  afterTerminalInput_ = false;
  if (!text.empty()) lineOpen_ = text.back() != '\n';
  pending_ += text;
  if (pending_.size() > 8192) flushOutput();
}

void StreamDriver::releaseHeld() {
  if (held_.row == 0) return;
  HeldRow held = std::move(held_);
  held_ = HeldRow{};
  if (held.rewritten) {
    held.cells.erase(held.cells.find_last_not_of(' ') + 1);
    emit(held.cells + "\n");
  } else {
    emit(held.text);
  }
}

void StreamDriver::onText(std::string_view text) {
  if (text.empty()) return;
  const std::size_t end = static_cast<std::size_t>(held_.column - 1) + text.size();
  if (held_.row != 0 && !held_.lineEnded && held_.column >= 1 && end <= held_.cells.size()) {
    // Written over in place, the length unchanged: a copy, not a general replace.
    std::copy(text.begin(), text.end(), held_.cells.begin() + (held_.column - 1));
    // A row written over is shown from its cells; only one written once needs its text.
    if (!held_.rewritten) held_.text += text;
    held_.column += static_cast<int>(text.size());
    return;
  }
  releaseHeld();
  emit(text);
}

void StreamDriver::onTypedText(std::string_view text) {
  if (!terminalEchoes_) onText(text);
}

void StreamDriver::onLineBreak() {
  if (held_.row != 0 && !held_.lineEnded) {
    if (!held_.rewritten) held_.text += '\n';
    held_.lineEnded = true;
    return;
  }
  releaseHeld();
  // The terminal's own echo of Enter has already ended the typed line.
  if (afterTerminalInput_) {
    afterTerminalInput_ = false;
    lineOpen_ = false;
    return;
  }
  emit("\n");
}

void StreamDriver::onClear() {
  releaseHeld();
  emit("\n");
}

void StreamDriver::cursorMoved(Machine& machine) {
  const TextScreen& screen = machine.screen();
  if (held_.row == screen.row()) {
    held_.rewritten = true;
    held_.lineEnded = false;
    held_.column = screen.column();
    return;
  }
  releaseHeld();
  // Text left on another row without its line end (a prompt that keeps its line).
  if (lineOpen_ && lastHeldRow_ != screen.row()) emit("\n");
  held_.row = screen.row();
  held_.cells = screen.rowText(screen.row());
  held_.column = screen.column();
  lastHeldRow_ = held_.row;
}

void StreamDriver::reportError(std::string_view line, bool shownOnScreen) {
  if (errorFd_ < 0) return;
  // Standard error sent to the transcript's own file would show the line twice.
  struct stat error {};
  struct stat output {};
  if (shownOnScreen && ::fstat(errorFd_, &error) == 0 && ::fstat(outputFd_, &output) == 0 &&
      error.st_dev == output.st_dev && error.st_ino == output.st_ino) {
    return;
  }
  releaseHeld();
  flushOutput();
  std::string whole(line);
  whole += '\n';
  writeAll(errorFd_, whole);
}

void StreamDriver::leaveLine(std::string_view line) {
  releaseHeld();
  flushOutput();
  if (!atLineStart_) emit("\n");
  emit(line);
  emit("\n");
  flushOutput();
}

void StreamDriver::flushOutput() {
  if (pending_.empty()) return;
  atLineStart_ = pending_.back() == '\n';
  // A closed transcript must not stop the program.
  writeAll(outputFd_, pending_);
  pending_.clear();
}

bool StreamDriver::readInput(Machine& machine, bool block) {
  if (unread_.empty() && !inputEnded_) {
    bool ready = true;
    if (!block) {
      pollfd p{inputFd_, POLLIN, 0};
      ready = ::poll(&p, 1, 0) > 0;
    }
    if (ready) {
      char bytes[4096];
      ssize_t n = ::read(inputFd_, bytes, sizeof bytes);
      // A broken standard input ends the input like its end does.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) inputEnded_ = true;
      if (n > 0) unread_.append(bytes, static_cast<std::size_t>(n));
    }
  }
  // Bytes wait here until the type-ahead buffer has room, so none is lost.
  std::size_t used = 0;
  while (used < unread_.size() && machine.keyboard.size() < Keyboard::kCapacity) {
    char ch = unread_[used++];
    if (ch == '\n') {
      if (!lastWasCarriageReturn_) machine.keyboard.pushChar(kEnter);
      lastWasCarriageReturn_ = false;
      continue;
    }
    lastWasCarriageReturn_ = ch == '\r';
    machine.keyboard.pushChar(ch == '\r' ? kEnter : ch);
  }
  unread_.erase(0, used);
  return !(inputEnded_ && unread_.empty());
}

WaitResult StreamDriver::waitForInput(Machine& machine) {
  releaseHeld();
  flushOutput();
  while (!machine.keyboard.hasKey()) {
    if (interruptSignal) return WaitResult::Interrupted;
    if (!readInput(machine, true)) return WaitResult::EndOfInput;
  }
  if (interruptSignal) return WaitResult::Interrupted;
  // A terminal hands over a line only at Enter, whose echo has ended the line.
  afterTerminalInput_ = terminalEchoes_;
  if (terminalEchoes_) lineOpen_ = false;
  return WaitResult::Input;
}

void StreamDriver::pollInput(Machine& machine) { readInput(machine, false); }

void StreamDriver::shutdown(Machine&) {
  releaseHeld();
  flushOutput();
}

}  // namespace platform
