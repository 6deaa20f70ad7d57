#include "platform/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace platform {
namespace {

constexpr std::array<int, 4> kInterruptSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void (*handlerOf(int number))(int) {
  struct sigaction current {};
  sigaction(number, nullptr, &current);
  return current.sa_handler;
}

// Each test starts from the default dispositions, as a program started from an interactive
// shell does, whatever the test binary inherited; its own are put back whatever a test leaves.
class Signals : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      sigaction(kFatalSignals[i], nullptr, &fatal_[i]);
      signal(kFatalSignals[i], SIG_DFL);
    }
    for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
      sigaction(kInterruptSignals[i], nullptr, &interrupt_[i]);
      signal(kInterruptSignals[i], SIG_DFL);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      sigaction(kFatalSignals[i], &fatal_[i], nullptr);
    }
    for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
      sigaction(kInterruptSignals[i], &interrupt_[i], nullptr);
    }
  }

  std::array<struct sigaction, kFatalSignals.size()> fatal_{};
  std::array<struct sigaction, kInterruptSignals.size()> interrupt_{};
};

void giveNothingBack() {}

TEST_F(Signals, RestoringPutsBackTheHandlersFoundBefore) {
  installInterruptHandlers();
  installInterruptHandlers();
  installFatalHandlers(giveNothingBack);
  for (int number : kFatalSignals) EXPECT_NE(SIG_DFL, handlerOf(number)) << strsignal(number);
  for (int number : kInterruptSignals) EXPECT_NE(SIG_DFL, handlerOf(number)) << strsignal(number);
  EXPECT_EQ(SIG_IGN, handlerOf(SIGPIPE));

  restoreFatalHandlers();
  for (int number : kFatalSignals) EXPECT_EQ(SIG_DFL, handlerOf(number)) << strsignal(number);
  // Installed twice, the interrupt handlers stay until the second restore.
  restoreInterruptHandlers();
  EXPECT_NE(SIG_DFL, handlerOf(SIGINT));
  restoreInterruptHandlers();
  for (int number : kInterruptSignals) EXPECT_EQ(SIG_DFL, handlerOf(number)) << strsignal(number);
}

// What the process was started ignoring (nohup's SIGHUP, a background job's SIGINT, a
// SIGQUIT) stays ignored while the handlers are installed and after; the others are taken.
TEST_F(Signals, ASignalStartedIgnoredStaysIgnored) {
  for (int ignored : {SIGQUIT, SIGXFSZ, SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(ignored));
    signal(ignored, SIG_IGN);
    installInterruptHandlers();
    installFatalHandlers(giveNothingBack);
    EXPECT_EQ(SIG_IGN, handlerOf(ignored));
    for (int number : {SIGQUIT, SIGXFSZ, SIGHUP, SIGINT, SIGTERM}) {
      if (number != ignored) {
        EXPECT_NE(SIG_DFL, handlerOf(number)) << strsignal(number);
      }
    }
    restoreFatalHandlers();
    restoreInterruptHandlers();
    EXPECT_EQ(SIG_IGN, handlerOf(ignored));
    signal(ignored, SIG_DFL);
  }
}

void sayGivenBack() {
  constexpr char kText[] = "terminal given back\n";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
}

TEST_F(Signals, EachFatalSignalGivesTheTerminalBackAndEndsTheProgramByIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int number : kFatalSignals) {
    SCOPED_TRACE(strsignal(number));
    EXPECT_EXIT(
        {
          installFatalHandlers(sayGivenBack);
          std::raise(number);
        },
        testing::KilledBySignal(number), "^terminal given back\n$");
  }
}

}  // namespace
}  // namespace platform
