/*
 * Runs small console programs on a StreamDriver between two pipes and compares their exit status
 * and transcript with the expected text. The input is filled and its write end closed before a
 * program starts, so the program meets the end of input right after the last byte. After the run
 * the output is closed and read back whole. The bodies are plain function pointers and cannot
 * capture, so the table case they work on and the values they read pass through globals that are
 * set before the run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "platform/stream_driver.h"
#include "tests/support/pipe.h"

// The console's dialogue as a program through a pipe sees it, on the stream driver.
namespace common {
namespace {

using platform::StreamDriver;
using testing_support::Pipe;
using ConsoleThroughAPipe = testing_support::SignalHandlersKept;

std::string typedName;
int linesRead = 0;

int runOnPipes(Pipe& input, Pipe& output, void (*body)()) {
  int status;
  {
    StreamDriver driver(input.readEnd(), output.writeEnd());
    status = common::runProgram(driver, nullptr, "Tollan  ", body);
  }
  // A reader meets the end of a pipe only once the write end is closed, so a later readAll would
  // otherwise wait for more.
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
// The guard changes the status and not the transcript. With Bob, Enter, Al, the first prompt
// stores Bob, the second echoes Al and then meets the end: both runs show >Al, with status 0 or 1.
// The wait throws, so "never" is not printed.
const EndOfInputCase kEndOfInputCases[] = {
    {"Bob\n", true, 0, "Hello\nName? Bob\nBob!\n>"},
    {"Bob\n", false, 1, "Hello\nName? Bob\nBob!\n>"},
    {"Bob\nAl", true, 0, "Hello\nName? Bob\nBob!\n>Al"},
    {"Bob\nAl", false, 1, "Hello\nName? Bob\nBob!\n>Al"},
};
const EndOfInputCase* currentEnd = nullptr;

TEST_F(ConsoleThroughAPipe, EndOfInputAtALineInputEndsNormallyOnlyWhereItMay) {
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
          // Set up after the first dialogue, so that it covers the second prompt alone. The
          // optional keeps the guard alive past the if, where a plain local would already be gone.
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

TEST_F(ConsoleThroughAPipe, EndOfInputInsideATypedLineEndsTheProgramNormallyWhereItMay) {
  Pipe input;
  Pipe output;
  input.write("12");
  input.closeWrite();
  int status = runOnPipes(
      input, output, +[] {
        // The 1 stays in the buffer after this wait, so inputLine echoes both 1 and 2 before it
        // meets the end; the half-typed answer is not stored.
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

// Writes the number before its label. The label's 25 characters fill columns 1 to 25, and the
// number starts at 26 with a blank in the sign's place. Each write ends with a line break, so the
// cursor must be set back to row 1 before the next.
void dayCounter(int days) {
  for (int n = 1; n <= days; ++n) {
    common::setCursor(1, 26);
    common::printNumber(static_cast<std::int16_t>(n), common::Ending::Line);
    common::setCursor(1, 1);
    common::printText("DAYS (starting with N=1)=", common::Ending::Line);
  }
}

// A held row reads from left to right, whatever the order of the writes, and loses its trailing
// blank. A clear adds an empty line after it. Moving to another row ends an open line, but setting
// column 7 after the six characters of "LAST? " moves nothing and breaks nothing. Text sent out
// before a wait cannot be taken back, so AFTER follows BEFORE.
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

TEST_F(ConsoleThroughAPipe, RowWrittenOverInPlaceShowsOnceAsItEndsUp) {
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
TEST_F(ConsoleThroughAPipe, ClosingLineComesLastAndErrorsGoApart) {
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
                       // No guard lives here, so the empty input makes this prompt throw
                       // InputEnded. The prompt text it carries is the one quoted in the error
                       // line.
                       common::inputLine("?", common::PromptForm::Plain,
                                         common::AfterEnter::LineBreak, {&typedName});
                     }));
  }
  output.closeWrite();
  errors.closeWrite();
  EXPECT_EQ("partial?\nNext day: average price 1.00, +0.50 %\n", output.readAll());
  EXPECT_EQ("tollan: input ended in the middle of a dialogue, at \"?\"\n", errors.readAll());
}

TEST_F(ConsoleThroughAPipe, EveryLineOfALargeInputArrives) {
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
}  // namespace common
