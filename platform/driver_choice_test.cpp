/*
 * Checks the choice of driver at two levels. Tables feed displayReachable and chooseChart with
 * values directly, without touching the environment. A fixture then replaces the process's
 * standard input with a pipe and runs chooseConsoleDriver itself. Descriptor 0, the signal
 * handlers and interruptSignal belong to the whole process, so the fixture puts them back for the
 * tests that follow.
 */
#include "platform/driver_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <memory>

namespace platform {
namespace {

TEST(DriverChoice, DisplayReachable) {
  struct Case {
    const char* x11;
    const char* wayland;
    bool reachable;
  } cases[] = {
      {nullptr, nullptr, false},
      // An empty value is how a user switches the window off for one run.
      {"", nullptr, false},
      {nullptr, "", false},
      {"", "", false},
      {":0", nullptr, true},
      {":99", "", true},
      {nullptr, "wayland-0", true},
      {"", "wayland-0", true},
      {":0", "wayland-0", true},
  };
  for (const Case& c : cases) {
    // Null is spelled out in the message, because streaming a null character pointer is undefined.
    EXPECT_EQ(c.reachable, displayReachable(c.x11, c.wayland))
        << (c.x11 ? c.x11 : "(unset)") << " " << (c.wayland ? c.wayland : "(unset)");
  }
}

TEST(DriverChoice, Chart) {
  using enum ImageUse;
  struct Case {
    const char* forced;
    bool display;
    // Initialised in field order: window, sixel, plain, kitty.
    ChartChoice chart;
  } cases[] = {
      {nullptr, true, {true, WhenSpoken, false, WhenSpoken}},
      {nullptr, false, {false, WhenSpoken, false, WhenSpoken}},
      {"", true, {true, WhenSpoken, false, WhenSpoken}},
      {"window", false, {true, Never, false, Never}},
      {"window", true, {true, Never, false, Never}},
      {"kitty", true, {false, Never, false, Always}},
      {"sixel", true, {false, Always, false, Never}},
      {"cells", true, {false, Never, false, Never}},
      {"plain", false, {false, Never, true, Never}},
      // Names are exact; anything else leaves the choice to the program.
      {"SIXEL", false, {false, WhenSpoken, false, WhenSpoken}},
      {"Kitty", false, {false, WhenSpoken, false, WhenSpoken}},
      {"braille", true, {true, WhenSpoken, false, WhenSpoken}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.chart, chooseChart(c.forced, c.display))
        << (c.forced ? c.forced : "(unset)") << " " << c.display;
  }
}

// Standard input is a pipe for the length of a test, and the signal handlers
// that a stream driver installs are put back afterwards.
class DriverChoiceOnAPipe : public testing::Test {
 protected:
  void SetUp() override {
    // With a null new action sigaction only reads the current one, so this must run before a test
    // creates a driver.
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
    // dup2 below closes what descriptor 0 refers to; this duplicate keeps the original input open
    // until TearDown.
    savedInput_ = ::dup(STDIN_FILENO);
    ASSERT_LE(0, savedInput_);
    ASSERT_EQ(0, ::pipe(pipe_));
    ASSERT_EQ(STDIN_FILENO, ::dup2(pipe_[0], STDIN_FILENO));
    ::close(pipe_[0]);
  }
  void TearDown() override {
    // The write end is -1 after typeAndEnd, or when SetUp stopped before making the pipe; closing
    // it again could hit a number that has been reused.
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    if (savedInput_ >= 0) ::dup2(savedInput_, STDIN_FILENO);
    if (savedInput_ >= 0) ::close(savedInput_);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    interruptSignal = 0;
  }
  // Types the keys and closes the only write end, so that a reader gets these bytes and then the
  // end of the file. Nobody reads yet, so the text has to fit in the pipe's buffer or the write
  // would block.
  void typeAndEnd(const char* keys, std::size_t length) {
    ASSERT_EQ(static_cast<ssize_t>(length), ::write(pipe_[1], keys, length));
    ::close(pipe_[1]);
    pipe_[1] = -1;
  }

 private:
  // Entry i of saved_ belongs to signal i here, so the two arrays must keep the same length.
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  std::array<struct sigaction, 4> saved_{};
  int savedInput_ = -1;
  int pipe_[2] = {-1, -1};
};

// A pipe as input is enough to rule out the terminal driver, whatever standard output is.
TEST_F(DriverChoiceOnAPipe, GivesTheStreamDriverReadingIt) {
  typeAndEnd("x", 1);
  std::unique_ptr<Driver> driver = chooseConsoleDriver();
  ASSERT_TRUE(driver);
  EXPECT_TRUE(driver->redirected());
  auto machine = std::make_unique<Machine>();
  // The pipe is closed already, yet the waiting byte has to be reported before the end of input.
  EXPECT_EQ(WaitResult::Input, driver->waitForInput(*machine));
  EXPECT_EQ("x", machine->keyboard.take());
  EXPECT_EQ(WaitResult::EndOfInput, driver->waitForInput(*machine));
}

}  // namespace
}  // namespace platform
