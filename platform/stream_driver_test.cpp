/*
 * Runs a StreamDriver on pipes in place of standard input and output, and checks the keystrokes
 * that reach a Machine's keyboard and the result of each wait. The bytes, the closed write end or
 * the signal must be in place before waitForInput, which otherwise blocks in read while the
 * keyboard is empty. The transcript itself is not checked here.
 */
#include "platform/stream_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/pipe.h"

namespace platform {
namespace {

using testing_support::Pipe;
using StreamDriverTest = testing_support::SignalHandlersKept;

// Leaves the keyboard empty, so the next waitForInput must read again; with a key left it would
// return Input at once.
std::vector<std::string> takeAll(Keyboard& keyboard) {
  std::vector<std::string> keys;
  while (keyboard.hasKey()) keys.push_back(keyboard.take());
  return keys;
}

struct KeyCase {
  std::string bytes;
  std::vector<std::string> keys;
};

// A line feed is dropped only straight after a carriage return: in "\r\n\n" the first one is
// dropped and the second is an Enter of its own.
const KeyCase kKeyCases[] = {
    {"ab\n", {"a", "b", "\r"}},
    {"a\r\nb", {"a", "\r", "b"}},
    {"a\rb", {"a", "\r", "b"}},
    {"\n\n", {"\r", "\r"}},
    {"\r\r\n", {"\r", "\r"}},
    {"\r\n\n", {"\r", "\r"}},
    {"x\ty\x1b", {"x", "\t", "y", "\x1b"}},
};

TEST_F(StreamDriverTest, BytesBecomeKeystrokesWithOneEnterPerLineEnd) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Pipe input;
    Pipe output;
    input.write(c.bytes);
    input.closeWrite();
    StreamDriver driver(input.readEnd(), output.writeEnd());
    Machine machine;
    EXPECT_EQ(WaitResult::Input, driver.waitForInput(machine));
    EXPECT_EQ(c.keys, takeAll(machine.keyboard));
    EXPECT_EQ(WaitResult::EndOfInput, driver.waitForInput(machine));
    // The end is remembered, so a repeated wait reports it without another read.
    EXPECT_EQ(WaitResult::EndOfInput, driver.waitForInput(machine));
  }
}

TEST_F(StreamDriverTest, CrLfSplitAcrossTwoReadsIsOneEnter) {
  Pipe input;
  Pipe output;
  StreamDriver driver(input.readEnd(), output.writeEnd());
  Machine machine;
  input.write("a\r");
  EXPECT_EQ(WaitResult::Input, driver.waitForInput(machine));
  EXPECT_EQ((std::vector<std::string>{"a", "\r"}), takeAll(machine.keyboard));
  // The Enter was given at the carriage return without waiting for more; the driver remembers that
  // across reads and drops this line feed.
  input.write("\nb");
  input.closeWrite();
  EXPECT_EQ(WaitResult::Input, driver.waitForInput(machine));
  EXPECT_EQ((std::vector<std::string>{"b"}), takeAll(machine.keyboard));
  EXPECT_EQ(WaitResult::EndOfInput, driver.waitForInput(machine));
}

TEST_F(StreamDriverTest, EmptyInputIsEndOfInputAtOnce) {
  Pipe input;
  Pipe output;
  input.closeWrite();
  StreamDriver driver(input.readEnd(), output.writeEnd());
  Machine machine;
  EXPECT_EQ(WaitResult::EndOfInput, driver.waitForInput(machine));
  EXPECT_FALSE(machine.keyboard.hasKey());
  EXPECT_TRUE(driver.redirected());
}

TEST_F(StreamDriverTest, InterruptSignalEndsTheWait) {
  Pipe input;
  Pipe output;
  StreamDriver driver(input.readEnd(), output.writeEnd());
  Machine machine;
  // Raised only once the driver's handler is in, as SIGINT's default action would end the test
  // process. The wait checks the flag before it reads, so the open, empty pipe does not block it.
  std::raise(SIGINT);
  EXPECT_EQ(WaitResult::Interrupted, driver.waitForInput(machine));
}

// The handlers are the driver's while it has the pipe; the process's own come back after it.
TEST_F(StreamDriverTest, HandlersFoundBeforeComeBackWithTheDriverGone) {
  struct sigaction before[2]{};
  sigaction(SIGINT, nullptr, &before[0]);
  sigaction(SIGPIPE, nullptr, &before[1]);
  {
    Pipe input;
    Pipe output;
    // Declared last, the driver is destroyed first, while both pipes still exist.
    StreamDriver driver(input.readEnd(), output.writeEnd());
    struct sigaction during {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(before[0].sa_handler, during.sa_handler);
    sigaction(SIGPIPE, nullptr, &during);
    EXPECT_EQ(SIG_IGN, during.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before[0].sa_handler, after.sa_handler);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(before[1].sa_handler, after.sa_handler);
}

}  // namespace
}  // namespace platform
