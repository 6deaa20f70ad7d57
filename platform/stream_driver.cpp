#include "platform/stream_driver.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

extern "C" void onInterruptSignal(int number) {
  interruptNumber = number;
  interruptSignal = 1;
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read must return so the flag is seen.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

StreamDriver::StreamDriver(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  installInterruptHandlers();
}

StreamDriver::~StreamDriver() { flushOutput(); }

void StreamDriver::onText(std::string_view text) {
  pending_ += text;
  if (pending_.size() > 8192) flushOutput();
}

void StreamDriver::onLineBreak() { onText("\n"); }

void StreamDriver::onClear() { onText("\n"); }

void StreamDriver::flushOutput() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::write(outputFd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed transcript must not stop the program
    done += static_cast<std::size_t>(n);
  }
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
  flushOutput();
  while (!machine.keyboard.hasKey()) {
    if (interruptSignal) return WaitResult::Interrupted;
    if (!readInput(machine, true)) return WaitResult::EndOfInput;
  }
  return interruptSignal ? WaitResult::Interrupted : WaitResult::Input;
}

void StreamDriver::pollInput(Machine& machine) { readInput(machine, false); }

void StreamDriver::shutdown(Machine&) { flushOutput(); }

}  // namespace platform
