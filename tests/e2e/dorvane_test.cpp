/*
 * Runs the dorvane binary as a child with its standard input on a pipe, and judges it by its exit
 * status, its two output streams and the stock file it leaves. The scratch directory has to be
 * made before the child starts, because dorvane writes its stock file into the current directory.
 * The dialogue takes a count of days, a ticker and then one line for a day. Tests that send a
 * signal first poll the stock file until the expected lines are finished, so that the signal meets
 * a known state.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/child_process.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

// Bounds both a poll of the stock file and the run of a child, so that a dialogue that hangs fails
// its test instead of stalling the suite.
constexpr std::chrono::seconds kTimeout{30};

bool waitFor(const std::function<bool()>& condition) {
  return testing_support::waitFor(condition, kTimeout, std::chrono::milliseconds(5));
}

// The real dorvane binary in the current directory, its standard input a pipe
// that the test writes to.
testing_support::ChildProcess startDorvane(const std::vector<std::string>& arguments = {}) {
  return testing_support::ChildProcess(
      DORVANE_BIN, {.arguments = arguments, .interactive = true, .timeout = kTimeout});
}

// The lines dorvane has finished writing to the stock file: a line still
// waiting for its end does not count yet.
std::size_t finishedLines(const testing_support::ScratchDir& dir) {
  const std::string bytes = dir.read("FMC.ARM");
  std::vector<std::string> lines = testing_support::crlfLines(bytes);
  // The piece after the last CRLF is dropped: kLine1 followed by "940715    23" splits into two
  // pieces but counts as one finished line.
  if (!lines.empty() && !bytes.ends_with("\r\n")) lines.pop_back();
  return lines.size();
}

const std::string kDay1 = "940714,23.25,23.5,23.125,23.375,987\n";
// Only five fields: the open is left out, and dorvane fills in the close of the day before. That
// is why kLine2 opens at 23.375, the close of kDay1.
const std::string kDay2 = "940715,24,23,23.75,980\n";
// A record is 58 bytes: six for the date, ten for each of the four prices and for the volume,
// right-aligned, and two for CRLF.
const std::string kLine1 = "940714    23.250    23.500    23.125    23.375       987\r\n";
const std::string kLine2 = "940715    23.375    24.000    23.000    23.750       980\r\n";

TEST(DorvanePipe, AppendsTheTypedDays) {
  testing_support::ScratchDir dir;
  testing_support::ChildProcess dorvane = startDorvane();
  ASSERT_TRUE(dorvane.started());
  // The second day has no open, so its record is expected to open at 23.500, where the first day
  // closed.
  dorvane.send("2\nfmc\n940715,23,24,22.5,23.5,1200\n940718,24,23,23.75,980\n");
  dorvane.closeInput();
  const testing_support::ChildExit end = dorvane.wait();
  EXPECT_EQ(0, end.status());
  EXPECT_EQ(
      "940715    23.000    24.000    22.500    23.500      1200\r\n"
      "940718    23.500    24.000    23.000    23.750       980\r\n",
      dir.read("FMC.ARM"));
  const std::string& transcript = end.out;
  EXPECT_NE(std::string::npos,
            transcript.find("WHAT IS THE NUMBER OF TRADING DAYS TO BE APPENDED? "));
  EXPECT_NE(std::string::npos, transcript.find("\nFMC,END\n \n"));
  EXPECT_TRUE(transcript.ends_with("\nAppended 2 days to FMC.ARM, last date 940718.\n"))
      << transcript;
  EXPECT_EQ("", end.err);
}

// Input that ends before the last day keeps the days completed, and exits
// with status 1 and a line on standard error, so that a script sees it.
TEST(DorvanePipe, InputThatEndsEarlyKeepsTheCompletedDays) {
  struct Case {
    std::string input;
    std::string expected;
    std::string closingLine;
  };
  // The input stops at three points: after two whole days of three, inside the second day with no
  // newline after it, and before the first day. The closing line follows suit: "1 day" in the
  // singular, and no last date when nothing was appended.
  const Case cases[] = {
      {"3\nfmc\n" + kDay1 + kDay2, kLine1 + kLine2,
       "Appended 2 days to FMC.ARM, last date 940715.\n"},
      {"3\nfmc\n" + kDay1 + "940715,24,23", kLine1,
       "Appended 1 day to FMC.ARM, last date 940714.\n"},
      {"3\nfmc\n", "", "Appended 0 days to FMC.ARM.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testing_support::ScratchDir dir;
    testing_support::ChildProcess dorvane = startDorvane();
    ASSERT_TRUE(dorvane.started());
    dorvane.send(c.input);
    dorvane.closeInput();
    const testing_support::ChildExit end = dorvane.wait();
    EXPECT_EQ(1, end.status());
    EXPECT_EQ(c.expected, dir.read("FMC.ARM"));
    EXPECT_EQ(std::string::npos, end.out.find("FMC,END"));
    EXPECT_EQ("dorvane: input ended in the middle of a dialogue\n", end.err);
    EXPECT_TRUE(end.out.ends_with("\n" + c.closingLine)) << end.out;
  }
}

TEST(DorvanePipe, InputWhoseDaysWereRefusedEndsWithStatusOne) {
  struct Case {
    std::string input;
    std::string refusal;
  };
  // A refused day is not written, and here the input ends before a better one comes. 100000.000
  // has ten characters and would fill its ten-wide column, touching the field before it; 99999.999
  // still leaves a blank.
  const Case cases[] = {
      {"1\nfmc\n930514,100000,100001,99999,100000,1500\n",
       "The price 100000.000 does not fit its column; the largest that fits is 99999.999.\n"},
      {"1\nfmc\n930514,20,19,21,20,1500\n", "The high 19.000 is below the low 21.000.\n"},
      {"1\nfmc\n930514,abc,21,19,20,1500\n", "Redo from start\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testing_support::ScratchDir dir;
    testing_support::ChildProcess dorvane = startDorvane();
    ASSERT_TRUE(dorvane.started());
    dorvane.send(c.input);
    dorvane.closeInput();
    const testing_support::ChildExit end = dorvane.wait();
    EXPECT_EQ(1, end.status());
    EXPECT_NE(std::string::npos, end.out.find(c.refusal)) << end.out;
    EXPECT_EQ("dorvane: input ended in the middle of a dialogue\n", end.err);
    EXPECT_TRUE(end.out.ends_with("\nAppended 0 days to FMC.ARM.\n")) << end.out;
    EXPECT_EQ("", dir.read("FMC.ARM"));
  }
}

TEST(DorvanePipe, KilledProcessLeavesTheCompletedLines) {
  testing_support::ScratchDir dir;
  testing_support::ChildProcess dorvane = startDorvane();
  ASSERT_TRUE(dorvane.started());
  dorvane.send("3\nfmc\n" + kDay1 + kDay2);
  // SIGKILL cannot be caught, so nothing can be flushed after it: both lines must have reached the
  // file while dorvane still waits for its third day. The pipe stays open for that reason.
  ASSERT_TRUE(waitFor([&] { return finishedLines(dir) == 2; }));
  dorvane.signal(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, dorvane.wait().status());
  EXPECT_EQ(kLine1 + kLine2, dir.read("FMC.ARM"));
}

TEST(DorvanePipe, InterruptWhileWaitingEndsWithTheCompletedLinesKept) {
  for (int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    testing_support::ScratchDir dir;
    testing_support::ChildProcess dorvane = startDorvane();
    ASSERT_TRUE(dorvane.started());
    // One whole day and the start of another: the signal must keep the first and write nothing of
    // the second.
    dorvane.send("3\nfmc\n" + kDay1 + "940715,24");
    ASSERT_TRUE(waitFor([&] { return finishedLines(dir) == 1; }));
    dorvane.signal(number);
    // The status follows the shell's convention: 130 for SIGINT (2) and 143 for SIGTERM (15).
    EXPECT_EQ(128 + number, dorvane.wait().status());
    EXPECT_EQ(kLine1, dir.read("FMC.ARM"));
  }
}

// Under nohup the hangup that ends a session is ignored, and the days go on being appended.
TEST(DorvanePipe, HangupIgnoredUnderNohupStaysIgnored) {
  testing_support::ScratchDir dir;
  // nohup ignores SIGHUP and then replaces itself with dorvane, which inherits the ignored signal
  // and the process id, so signal() below reaches dorvane itself.
  testing_support::ChildProcess dorvane(
      "nohup", {.arguments = {DORVANE_BIN}, .interactive = true, .timeout = kTimeout});
  ASSERT_TRUE(dorvane.started());
  dorvane.send("2\nfmc\n" + kDay1);
  // A finished line proves that dorvane is running by now; a hangup sent earlier could hit nohup
  // before it has set the signal to be ignored.
  ASSERT_TRUE(waitFor([&] { return finishedLines(dir) == 1; }));
  dorvane.signal(SIGHUP);
  // Sent only after the hangup, so the second record shows that the dialogue went on.
  dorvane.send(kDay2);
  dorvane.closeInput();
  const testing_support::ChildExit end = dorvane.wait();
  EXPECT_EQ(0, end.status()) << end.err;
  EXPECT_EQ(kLine1 + kLine2, dir.read("FMC.ARM"));
}

TEST(DorvanePipe, FullDiskStopsWithANotice) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing_support::ScratchDir dir;
  // Writing to /dev/full fails with "no space left", so through this link the stock file GHV.ARM
  // behaves like one on a full disk.
  std::filesystem::create_symlink("/dev/full", dir.path() / "GHV.ARM");
  testing_support::ChildProcess dorvane = startDorvane();
  ASSERT_TRUE(dorvane.started());
  dorvane.send("2\nghv\n" + kDay1 + kDay2);
  dorvane.closeInput();
  const testing_support::ChildExit end = dorvane.wait();
  EXPECT_EQ(1, end.status());
  const std::string& transcript = end.out;
  EXPECT_NE(std::string::npos, transcript.find("\nDisk full in module Dorvane  at address "));
  EXPECT_EQ(std::string::npos, transcript.find("Hit any key"));
}

TEST(DorvaneArguments, HelpVersionAndUnknownArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outStart;
    bool errorText;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dorvane", false},
      {{"-h"}, 0, "Usage: dorvane", false},  // the short form of --help
      {{"--version"}, 0, std::string("dorvane ") + common::kVersion + "\n", false},
      {{"-V"}, 0, std::string("dorvane ") + common::kVersion + "\n", false},  // the short form
      {{"--bogus"}, 2, "", true},
      {{"--help", "extra"}, 2, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    testing_support::ScratchDir dir;
    testing_support::ChildProcess dorvane = startDorvane(c.arguments);
    ASSERT_TRUE(dorvane.started());
    // With the input closed, a run that wrongly entered the dialogue would end instead of waiting
    // for the timeout.
    dorvane.closeInput();
    const testing_support::ChildExit end = dorvane.wait();
    EXPECT_EQ(c.status, end.status());
    const std::string& out = end.out;
    EXPECT_EQ(c.outStart, out.substr(0, c.outStart.size()));
    // An empty start matches whatever was printed, so the cases with a usage error need this check
    // that standard output stayed empty.
    if (c.outStart.empty()) {
      EXPECT_EQ("", out);
    }
    EXPECT_EQ(c.errorText, !end.err.empty());
    EXPECT_FALSE(dir.exists("FMC.ARM"));
  }
}

}  // namespace
