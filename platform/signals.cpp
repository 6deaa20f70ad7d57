#include "platform/signals.h"

#include <cstddef>

#include "platform/machine.h"

namespace platform {
namespace {

constexpr std::array<int, 4> kInterruptSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, kInterruptSignals.size()> interruptPrevious;
int interruptInstalls = 0;

std::array<struct sigaction, kFatalSignals.size()> fatalPrevious;
std::array<bool, kFatalSignals.size()> fatalTaken{};
bool fatalInstalled = false;
void (*volatile fatalGiveBack)() = nullptr;

extern "C" void onInterruptSignal(int number) {
  interruptNumber = number;
  interruptSignal = 1;
}

// The terminal is given back before anything else: endwin is not async-signal-safe, but the
// process is about to die anyway and a usable terminal is worth the risk. The other fatal
// signals wait meanwhile, so that it happens once. The handler is reset on entry
// (SA_RESETHAND), so the signal raised again, delivered as soon as the handler returns, ends
// the program by its default action; a fault that the hardware raised comes again by itself
// when the instruction runs again.
extern "C" void onFatalSignal(int number) {
  void (*giveBack)() = fatalGiveBack;
  fatalGiveBack = nullptr;
  if (giveBack != nullptr) giveBack();
  std::raise(number);
}

}  // namespace

void installInterruptHandlers() {
  if (interruptInstalls++ > 0) return;
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read must return so the flag is seen.
  action.sa_flags = 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
    const int number = kInterruptSignals[i];
    sigaction(number, nullptr, &interruptPrevious[i]);
    // A signal the process was started ignoring stays ignored: nohup asks that of SIGHUP,
    // and a shell of SIGINT for a job it starts in the background.
    if (number != SIGPIPE && interruptPrevious[i].sa_handler == SIG_IGN) continue;
    sigaction(number, number == SIGPIPE ? &ignore : &action, nullptr);
  }
}

void restoreInterruptHandlers() {
  if (interruptInstalls == 0 || --interruptInstalls > 0) return;
  for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
    sigaction(kInterruptSignals[i], &interruptPrevious[i], nullptr);
  }
}

void installFatalHandlers(void (*giveBack)()) {
  if (fatalInstalled) restoreFatalHandlers();
  fatalInstalled = true;
  fatalGiveBack = giveBack;
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kFatalSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &fatalPrevious[i]);
    fatalTaken[i] = fatalPrevious[i].sa_handler != SIG_IGN;
    if (fatalTaken[i]) sigaction(kFatalSignals[i], &action, nullptr);
  }
}

void restoreFatalHandlers() {
  if (!fatalInstalled) return;
  fatalInstalled = false;
  fatalGiveBack = nullptr;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (fatalTaken[i]) sigaction(kFatalSignals[i], &fatalPrevious[i], nullptr);
  }
}

}  // namespace platform
