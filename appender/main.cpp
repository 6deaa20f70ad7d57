/*
 * Runs a non-interactive command straight from the parsed command line, and builds the console
 * driver only when the interactive program is to run.
 */
#include <memory>

#include "appender/command_line.h"
#include "appender/dorvane.h"
#include "common/program.h"

int main(int argc, char** argv) {
  const appender::DorvaneCommand command = appender::readCommandLine(argc, argv);
  if (command.mode != appender::DorvaneCommand::Mode::Interactive) {
    return appender::runCommand(command);
  }
  std::unique_ptr<platform::Driver> driver = common::makeConsoleDriver();
  return common::runProgram(*driver, nullptr, "Dorvane ", appender::dorvaneMain);
}
