#include "common/program.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "common/ascii.h"
#include "common/console.h"
#include "common/stop.h"
#include "common/textfiles.h"
#include "platform/driver_choice.h"

namespace common {

namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
constexpr std::string_view kInModule = " in module ";
constexpr std::string_view kAtAddress = " at address ";
// Long enough that a key still held from typing does not dismiss the notice unread.
constexpr std::chrono::milliseconds kNoticePause{300};

// A place in the code as two groups of four hexadecimal digits: a hash of the
// source file's name and the line, so each place keeps its own address.
std::string addressOf(const SourcePlace& where) {
  unsigned hash = 0;
  for (const char* p = where.file; *p != '\0'; ++p) {
    hash = hash * 31u + static_cast<unsigned char>(*p);
  }
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", hash & 0xFFFFu, where.line & 0xFFFFu);
  return address;
}

// A line break that leaves the rest of the row empty: whatever an earlier
// screen left there goes, so the notice's empty lines read as empty.
void breakToCleanRow() {
  clearRestOfRow();
  lineBreak();
}

// Text on a clean row, so that no fragment of an earlier screen reads as part of it.
void printOnCleanRow(std::string_view text) {
  printText(text);
  clearRestOfRow();
}

// The notice of a stop, the files closed with what was written kept, and on a
// terminal a key to read it by. In a pipe the notice also goes to standard
// error, where a script looks for what went wrong.
void showStopNotice(const StopNotice& stop, std::string_view moduleName, Files& files) {
  platform::Machine& m = platform::machine();
  breakToCleanRow();
  if (stop.kind == StopKind::Halt) breakToCleanRow();
  const std::string notice = stop.message + std::string(kInModule) + std::string(moduleName) +
                             std::string(kAtAddress) + addressOf(stop.where);
  printOnCleanRow(notice);
  lineBreak();
  m.driver->reportError(notice, true);
  files.closeAllQuietly();
  if (m.driver->redirected()) return;
  breakToCleanRow();
  printOnCleanRow(kHitAnyKey);
  m.driver->pause(kNoticePause);
  m.driver->pollInput(m);
  m.keyboard.clear();
  waitKey();
  lineBreak();
}

// The program's name for messages outside its screen: the module name in
// small letters, without its filling blanks.
std::string programName(std::string_view moduleName) {
  std::string name;
  for (char ch : moduleName) {
    if (ch == ' ') break;
    name += lowerAscii(ch);
  }
  return name;
}

std::string cutShortMessage(std::string_view moduleName, const InputEnded& ended) {
  std::string message = programName(moduleName) + ": input ended in the middle of a dialogue";
  std::string_view prompt = ended.prompt;
  while (!prompt.empty() && prompt.back() == ' ') prompt.remove_suffix(1);
  if (!prompt.empty()) message += ", at \"" + std::string(prompt) + "\"";
  return message;
}

}  // namespace

int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               const ProgramBody& body) {
  platform::resetMachine(driver, printer);
  Files files;
  int status = 0;
  try {
    body(files);
    // A body that ends with lines still pending learns here of a write that fails.
    files.closeAll();
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
  } catch (const InputEnded& ended) {
    status = 1;
    driver.reportError(cutShortMessage(moduleName, ended), false);
  } catch (const StopNotice& stop) {
    status = 1;
    try {
      showStopNotice(stop, moduleName, files);
    } catch (const platform::ProgramExit& exit) {
      // Ctrl-C at the notice's key ends the program as it does anywhere.
      status = exit.status;
    }
  }
  // Whatever ended the program, finished records reach their files.
  files.closeAllQuietly();
  driver.shutdown(platform::machine());
  if (!platform::machine().closingLine.empty()) driver.leaveLine(platform::machine().closingLine);
  return status;
}

int runProgram(platform::Driver& driver, platform::Printer* printer, std::string_view moduleName,
               void (*body)()) {
  return runProgram(driver, printer, moduleName, [body](Files&) { body(); });
}

std::unique_ptr<platform::Driver> makeConsoleDriver() { return platform::chooseConsoleDriver(); }

}  // namespace common
