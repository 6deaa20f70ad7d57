/*
 * Returns runCommand's result for a non-interactive command, before any driver or printer is made;
 * otherwise runs tollanMain through runProgram.
 */
#include <memory>

#include "common/program.h"
#include "platform/system_printer.h"
#include "predictor/command_line.h"
#include "predictor/menu.h"

int main(int argc, char** argv) {
  const predictor::TollanCommand command = predictor::readCommandLine(argc, argv);
  if (command.mode != predictor::TollanCommand::Mode::Interactive) {
    return predictor::runCommand(command);
  }
  // Both owners stay in main because runProgram gets only a reference and a raw pointer.
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  std::unique_ptr<platform::Printer> printer = platform::makeSystemPrinter();
  return common::runProgram(*driver, printer.get(), "Tollan  ", predictor::tollanMain);
}
