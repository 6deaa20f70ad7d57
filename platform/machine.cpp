#include "platform/machine.h"

#include <csignal>
#include <memory>

namespace platform {

volatile std::sig_atomic_t interruptSignal = 0;
volatile std::sig_atomic_t interruptNumber = 0;

namespace {
// Made when first asked for, not at start: every program replaces it with a
// fresh one before it runs, and zeroing a graphics screen that is thrown away at
// once costs a start some 60 page faults.
std::unique_ptr<Machine> theMachine;
}  // namespace

Machine* detail::currentMachine = nullptr;

Machine& detail::makeFirstMachine() {
  if (!theMachine) theMachine = std::make_unique<Machine>();
  currentMachine = theMachine.get();
  return *theMachine;
}

void resetMachine(Driver& driver, Printer* printer) {
  // The old machine goes first, so that the new one can take its memory.
  detail::currentMachine = nullptr;
  theMachine.reset();
  theMachine = std::make_unique<Machine>();
  detail::currentMachine = theMachine.get();
  theMachine->driver = &driver;
  theMachine->printer = printer;
  interruptSignal = 0;
  interruptNumber = 0;
}

int interruptStatus() { return 128 + (interruptNumber != 0 ? interruptNumber : SIGINT); }

void endIfInterrupted() {
  if (interruptSignal) throw ProgramExit{interruptStatus()};
}

}  // namespace platform
