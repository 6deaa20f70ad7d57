#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>

#include "platform/machine.h"

namespace testing_support {

// Both ends of one pipe(2), closed when the test is done with them.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(0, ::pipe(fds)); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  int readEnd() const { return fds[0]; }
  int writeEnd() const { return fds[1]; }
  void closeRead() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void closeWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  void write(const std::string& bytes) const {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fds[1], bytes.data(), bytes.size()));
  }
  // Everything written so far; the write end must be closed.
  std::string readAll() const {
    std::string bytes;
    char block[4096];
    for (ssize_t n; (n = ::read(fds[0], block, sizeof block)) > 0;) bytes.append(block, n);
    return bytes;
  }
};

// The driver installs process-wide signal handlers; the test binary keeps its own.
class SignalHandlersKept : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    platform::interruptSignal = 0;
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  std::array<struct sigaction, 4> saved_{};
};

}  // namespace testing_support
