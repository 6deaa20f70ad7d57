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

// The test binary's own dispositions are put back whatever a test leaves.
class Signals : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      sigaction(kFatalSignals[i], nullptr, &fatal_[i]);
    }
    for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
      sigaction(kInterruptSignals[i], nullptr, &interrupt_[i]);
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
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    EXPECT_NE(fatal_[i].sa_handler, handlerOf(kFatalSignals[i])) << strsignal(kFatalSignals[i]);
  }
  for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
    EXPECT_NE(interrupt_[i].sa_handler, handlerOf(kInterruptSignals[i]));
  }
  EXPECT_EQ(SIG_IGN, handlerOf(SIGPIPE));

  restoreFatalHandlers();
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    EXPECT_EQ(fatal_[i].sa_handler, handlerOf(kFatalSignals[i])) << strsignal(kFatalSignals[i]);
  }
  // Installed twice, the interrupt handlers stay until the second restore.
  restoreInterruptHandlers();
  EXPECT_NE(interrupt_[0].sa_handler, handlerOf(SIGINT));
  restoreInterruptHandlers();
  for (std::size_t i = 0; i < kInterruptSignals.size(); ++i) {
    EXPECT_EQ(interrupt_[i].sa_handler, handlerOf(kInterruptSignals[i]));
  }
}

TEST_F(Signals, ASignalStartedIgnoredStaysIgnored) {
  signal(SIGQUIT, SIG_IGN);
  installFatalHandlers(giveNothingBack);
  EXPECT_EQ(SIG_IGN, handlerOf(SIGQUIT));
  EXPECT_NE(SIG_IGN, handlerOf(SIGXFSZ));
  restoreFatalHandlers();
  EXPECT_EQ(SIG_IGN, handlerOf(SIGQUIT));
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
