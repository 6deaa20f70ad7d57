#include "platform/machine.h"

#include <memory>

namespace platform {

volatile std::sig_atomic_t interruptSignal = 0;

namespace {
std::unique_ptr<Machine> theMachine = std::make_unique<Machine>();
}

Machine& machine() { return *theMachine; }

void resetMachine(Driver& driver, Printer* printer) {
  theMachine = std::make_unique<Machine>();
  theMachine->driver = &driver;
  theMachine->printer = printer;
  interruptSignal = 0;
}

}  // namespace platform
