#include "platform/machine.h"

#include <csignal>
#include <memory>

namespace platform {

volatile std::sig_atomic_t interruptSignal = 0;
volatile std::sig_atomic_t interruptNumber = 0;

namespace {
std::unique_ptr<Machine> theMachine = std::make_unique<Machine>();
}

Machine& machine() { return *theMachine; }

void resetMachine(Driver& driver, Printer* printer) {
  theMachine = std::make_unique<Machine>();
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
