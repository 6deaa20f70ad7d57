#include "platform/stream_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program.h"

namespace platform {
namespace {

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
class StreamDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    interruptSignal = 0;
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  std::array<struct sigaction, 4> saved_{};
};

std::vector<std::string> takeAll(Keyboard& keyboard) {
  std::vector<std::string> keys;
  while (keyboard.hasKey()) keys.push_back(keyboard.take());
  return keys;
}

struct KeyCase {
  std::string bytes;
  std::vector<std::string> keys;
};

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

std::string typedName;
int linesRead = 0;

int runOnPipes(Pipe& input, Pipe& output, void (*body)()) {
  int status;
  {
    StreamDriver driver(input.readEnd(), output.writeEnd());
    status = common::runProgram(driver, nullptr, "Tollan  ", body);
  }
  output.closeWrite();
  return status;
}

// Input that ends at a prompt ends the program normally where the program
// allows it (Tollan's menu), and cuts it short with status 1 anywhere else.
struct EndOfInputCase {
  const char* input;
  bool mayEnd;
  int status;
  const char* transcript;
};
const EndOfInputCase kEndOfInputCases[] = {
    {"Bob\n", true, 0, "Hello\nName? Bob\nBob!\n>"},
    {"Bob\n", false, 1, "Hello\nName? Bob\nBob!\n>"},
    {"Bob\nAl", true, 0, "Hello\nName? Bob\nBob!\n>Al"},
    {"Bob\nAl", false, 1, "Hello\nName? Bob\nBob!\n>Al"},
};
const EndOfInputCase* currentEnd = nullptr;

TEST_F(StreamDriverTest, EndOfInputAtALineInputEndsNormallyOnlyWhereItMay) {
  for (const EndOfInputCase& c : kEndOfInputCases) {
    SCOPED_TRACE(testing::PrintToString(c.input) + (c.mayEnd ? " may end" : " cut short"));
    currentEnd = &c;
    Pipe input;
    Pipe output;
    input.write(c.input);
    input.closeWrite();
    int status = runOnPipes(
        input, output, +[] {
          common::printText("Hello", common::Ending::Line);
          common::inputLine("Name", common::PromptForm::Question, common::AfterEnter::LineBreak,
                            {&typedName});
          common::printText(typedName + "!", common::Ending::Line);
          std::optional<common::InputMayEndHere> mayEnd;
          if (currentEnd->mayEnd) mayEnd.emplace();
          common::inputLine(">", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                            {&typedName});
          common::printText("never");
        });
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.transcript, output.readAll());
  }
}

TEST_F(StreamDriverTest, EndOfInputInsideATypedLineEndsTheProgramNormallyWhereItMay) {
  Pipe input;
  Pipe output;
  input.write("12");
  input.closeWrite();
  int status = runOnPipes(
      input, output, +[] {
        common::waitKey();
        common::InputMayEndHere mayEnd;
        common::inputLine("N", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                          {&typedName});
        common::printText("never");
      });
  EXPECT_EQ(0, status);
  EXPECT_EQ("N12", output.readAll());
}

// A row that the program writes over in place shows once in the transcript,
// as it stands when the program moves on from it; other writes come through
// as they were printed.
struct HeldRowCase {
  const char* what;
  void (*body)();
  const char* transcript;
};

void dayCounter(int days) {
  for (int n = 1; n <= days; ++n) {
    common::setCursor(1, 26);
    common::printNumber(static_cast<std::int16_t>(n), common::Ending::Line);
    common::setCursor(1, 1);
    common::printText("DAYS (starting with N=1)=", common::Ending::Line);
  }
}

const HeldRowCase kHeldRowCases[] = {
    {"a counter ended by a line elsewhere",
     [] {
       dayCounter(300);
       common::setCursor(2, 1);
       common::printText("RECORD", common::Ending::Line);
     },
     "DAYS (starting with N=1)= 300\nRECORD\n"},
    {"a counter ended by text below it",
     [] {
       dayCounter(12);
       common::printText("DATE SEQUENCE ERROR", common::Ending::Line);
     },
     "DAYS (starting with N=1)= 12\nDATE SEQUENCE ERROR\n"},
    {"a counter ended by a clear",
     [] {
       dayCounter(7);
       common::clearScreen();
     },
     "DAYS (starting with N=1)= 7\n\n"},
    {"a line on another row between two days",
     [] {
       dayCounter(3);
       common::setCursor(24, 1);
       common::printText("SPLIT", common::Ending::Line);
       dayCounter(5);
     },
     "DAYS (starting with N=1)= 3\nSPLIT\nDAYS (starting with N=1)= 5\n"},
    {"rows placed once come as printed",
     [] {
       common::setCursor(7, 1);
       common::printText("ONE", common::Ending::Line);
       common::setCursor(8, 1);
       common::printText("TWO");
       common::printText("TWO", common::Ending::Line);
       common::setCursor(3, 5);
       common::printText("A", common::Ending::Line);
       common::printText("B", common::Ending::Line);
     },
     "ONE\nTWOTWO\nA\nB\n"},
    {"a line left open before text placed on another row",
     [] {
       common::setCursor(14, 1);
       common::printText("RECORDS? 50");
       common::setCursor(16, 1);
       common::printText("LAST? ");
       common::setCursor(16, 7);
       common::printText("100", common::Ending::Line);
     },
     "RECORDS? 50\nLAST? 100\n"},
    {"a row shown before a wait, and written over after it",
     [] {
       common::setCursor(5, 1);
       common::printText("BEFORE");
       common::waitKey();
       common::setCursor(5, 1);
       common::printText("AFTER", common::Ending::Line);
     },
     "BEFOREAFTER\n"},
};

TEST_F(StreamDriverTest, RowWrittenOverInPlaceShowsOnceAsItEndsUp) {
  for (const HeldRowCase& c : kHeldRowCases) {
    SCOPED_TRACE(c.what);
    Pipe input;
    Pipe output;
    input.closeWrite();
    EXPECT_EQ(0, runOnPipes(input, output, c.body));
    EXPECT_EQ(c.transcript, output.readAll());
  }
}

// A line left for after the end comes last, on a line of its own; error
// lines go to their own descriptor.
TEST_F(StreamDriverTest, ClosingLineComesLastAndErrorsGoApart) {
  Pipe input;
  Pipe output;
  Pipe errors;
  input.closeWrite();
  {
    StreamDriver driver(input.readEnd(), output.writeEnd(), errors.writeEnd());
    EXPECT_EQ(1, common::runProgram(
                     driver, nullptr, "Tollan  ", +[] {
                       common::printText("partial");
                       common::setClosingLine("Next day: average price 1.00, +0.50 %");
                       common::inputLine("?", common::PromptForm::Plain,
                                         common::AfterEnter::LineBreak, {&typedName});
                     }));
  }
  output.closeWrite();
  errors.closeWrite();
  EXPECT_EQ("partial?\nNext day: average price 1.00, +0.50 %\n", output.readAll());
  EXPECT_EQ("tollan: input ended in the middle of a dialogue, at \"?\"\n", errors.readAll());
}

TEST_F(StreamDriverTest, EveryLineOfALargeInputArrives) {
  Pipe input;
  Pipe output;
  std::string bytes;
  constexpr int kLines = 3000;
  for (int i = 0; i < kLines; ++i) bytes += std::to_string(100 + i % 900) + "\n";
  input.write(bytes);
  input.closeWrite();
  linesRead = 0;
  int status = runOnPipes(
      input, output, +[] {
        common::InputMayEndHere mayEnd;
        for (;;) {
          common::inputLine("", common::PromptForm::Plain, common::AfterEnter::LineBreak,
                            {&typedName});
          if (typedName != std::to_string(100 + linesRead % 900)) break;
          ++linesRead;
        }
      });
  EXPECT_EQ(0, status);
  EXPECT_EQ(kLines, linesRead);
}

}  // namespace
}  // namespace platform
