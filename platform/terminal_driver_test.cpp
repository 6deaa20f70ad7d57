#include "platform/terminal_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "platform/curses.h"
#include "platform/signals.h"

namespace platform {
namespace {

// Bright colours are where the terminals differ. PC 9 is expected as COLOR_BLUE + 8 without bold
// when there are 16 colours, but as COLOR_BLUE with bold when there are 8.
TEST(TerminalDriver, ColourMapping) {
  struct Case {
    int pc;
    CursesColour sixteen;
    CursesColour eight;
  } cases[] = {
      {0, {COLOR_BLACK, false}, {COLOR_BLACK, false}},
      {1, {COLOR_BLUE, false}, {COLOR_BLUE, false}},
      {2, {COLOR_GREEN, false}, {COLOR_GREEN, false}},
      {3, {COLOR_CYAN, false}, {COLOR_CYAN, false}},
      {4, {COLOR_RED, false}, {COLOR_RED, false}},
      {5, {COLOR_MAGENTA, false}, {COLOR_MAGENTA, false}},
      {6, {COLOR_YELLOW, false}, {COLOR_YELLOW, false}},
      {7, {COLOR_WHITE, false}, {COLOR_WHITE, false}},
      {8, {COLOR_BLACK + 8, false}, {COLOR_BLACK, true}},
      {9, {COLOR_BLUE + 8, false}, {COLOR_BLUE, true}},
      {10, {COLOR_GREEN + 8, false}, {COLOR_GREEN, true}},
      {12, {COLOR_RED + 8, false}, {COLOR_RED, true}},
      {14, {COLOR_YELLOW + 8, false}, {COLOR_YELLOW, true}},
      {15, {COLOR_WHITE + 8, false}, {COLOR_WHITE, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sixteen, cursesForeground(c.pc, 16)) << c.pc;
    // More than 16 colours must change nothing: the bright half still sits 8 above the base
    // colours.
    EXPECT_EQ(c.sixteen, cursesForeground(c.pc, 256)) << c.pc;
    EXPECT_EQ(c.eight, cursesForeground(c.pc, 8)) << c.pc;
  }
  // Indexed by PC colour, whose order differs from that of curses: PC 1 is blue, PC 4 red.
  const short backgrounds[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(backgrounds[pc], cursesBackground(pc)) << pc;
}

// In a child of its own, on a pseudo-terminal of its own: opens the driver, checks that each
// of its handlers is set, gives the terminal back and checks that what the process had before
// is back; says what was wrong, if anything, and exits.
[[noreturn]] void openAndGiveBackATerminal() {
  std::array<int, kFatalSignals.size() + 5> numbers{};
  std::copy(kFatalSignals.begin(), kFatalSignals.end(), numbers.begin());
  const int others[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCONT};
  std::copy(std::begin(others), std::end(others), numbers.begin() + kFatalSignals.size());
  auto handlerOf = [](int number) {
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    return current.sa_handler;
  };
  std::string wrong;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) wrong += "no pty ";
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  ::setenv("TERM", "xterm", 1);
  // A handler the process had of its own comes back as well as the default ones.
  ::signal(SIGXCPU, [](int) {});
  std::array<void (*)(int), numbers.size()> before{};
  for (std::size_t i = 0; i < numbers.size(); ++i) before[i] = handlerOf(numbers[i]);
  {
    std::unique_ptr<Driver> driver = openTerminalDriver(ChartChoice{});
    if (!driver) wrong += "no terminal driver ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // An ignored signal stays ignored (signals_test.cpp); SIGPIPE is ignored by us.
      if (handlerOf(numbers[i]) == before[i] && before[i] != SIG_IGN) {
        wrong += std::string("not taken: ") + strsignal(numbers[i]) + " ";
      }
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (handlerOf(numbers[i]) != before[i]) {
      wrong += std::string("not given back: ") + strsignal(numbers[i]) + " ";
    }
  }
  std::fprintf(stderr, "%s\n", wrong.empty() ? "as before" : wrong.c_str());
  std::exit(wrong.empty() ? 0 : 1);
}

// The handlers belong to the time the driver holds the terminal, not to the rest of the
// process.
TEST(TerminalDriver, HandlersFoundBeforeComeBackWhenTheTerminalIsGivenBack) {
  EXPECT_EXIT(openAndGiveBackATerminal(), testing::ExitedWithCode(0), "^as before\n$");
}

}  // namespace
}  // namespace platform
