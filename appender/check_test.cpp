/*
 * Runs checkDirectory() and checkCommand() on small sets of data files and compares the exact
 * lines they give. Each test makes a ScratchDir, whose directory is the current one, puts SPIN.ARM
 * or stock files into it and then starts the check. marketLines() and stockLines() both date day i
 * as 930101 + i, so files built over the same days agree, and a test departs from that only where
 * it wants a problem. linesOf() turns the verdicts into text for the comparison.
 */
#include "appender/check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace appender {
namespace {

using testing_support::ScratchDir;

// Gives the days `first` to `first + count - 1`. The dates are plain sums, not calendar days: i =
// 31 gives 930132. That is enough here, as the check compares dates as numbers.
std::string marketLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += std::to_string(930101 + i) + ",450.5,.75\r\n";
  }
  return text;
}

// Six fields in 56 characters, the date in 6 and five columns of 10, and then CR LF. A case below
// cuts the line at 56 to lose just the line end.
std::string stockLine(int i) {
  return std::to_string(930101 + i) + "    20.000    20.500    19.750    20.250       100\r\n";
}

std::string stockLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += stockLine(i);
  return text;
}

// Keeps the order of the checks, so a comparison of the lines tests the sorting too.
std::vector<std::string> linesOf(const std::vector<FileCheck>& checks) {
  std::vector<std::string> lines;
  for (const FileCheck& check : checks) lines.push_back(check.line());
  return lines;
}

TEST(Check, EachProblemOfAStockFileOnItsLine) {
  struct Case {
    std::string stock;
    std::string line;
  };
  // Each file stands against four market days, 930101 to 930104. Problems come in the order they
  // are found: layout, numbers, whole records, line ends, then the comparison with SPIN.ARM. The
  // line with 5 fields leaves 18 + 5 = 23, hence 3 records; the gap comes after record 3 has
  // started, so the dates still agree. The empty line makes 24 + 1 = 25 fields and 4 records, the
  // third of which starts with the empty field. The lines of 7 and 5 fields add up to 12, two
  // whole records, so only the layout is named.
  const Case cases[] = {
      {stockLines(0, 4), "T.ARM: ok"},
      // Line feeds alone are a file's line ends as long as no line has CR LF.
      {"930101 20 20.5 19.75 20.25 100\n930102 20 20.5 19.75 20.25 100\n"
       "930103 20 20.5 19.75 20.25 100\n930104 20 20.5 19.75 20.25 100",
       "T.ARM: ok"},
      {stockLines(0, 2) + "930103 20 20.5 19.75 20.25 100\n" + stockLine(3),
       "T.ARM: mixed line ends: line 1 ends in CR LF, line 3 in a line feed alone, which a run "
       "then does not take as a line end"},
      // Today's prices and volumes fill their columns but for one blank.
      {stockLines(0, 3) + "930104 54321.123 99999.999  1000.000  1435.310 999999999\r\n",
       "T.ARM: ok"},
      {stockLines(0, 3), "T.ARM: 3 records, SPIN.ARM 4"},
      {stockLines(0, 5), "T.ARM: 5 records, SPIN.ARM 4"},
      {stockLines(0, 2) + stockLines(3, 2), "T.ARM: record 3 is dated 930104, SPIN.ARM 930103"},
      {stockLines(0, 2) + "930103,20,abc,19.75,20.25,100\r\n" + stockLine(3),
       "T.ARM: line 3 field 3 'abc' is not a number"},
      {stockLines(0, 2) + "930103    20.000 %1000.000    19.750    20.250       100\r\n" +
           stockLine(3),
       "T.ARM: line 3 field 3 '%1000.000' is not a number"},
      {stockLines(0, 2) + "930103,20,20.5,19.75,100\r\n" + stockLine(3),
       "T.ARM: line 3 has 5 fields, a stock line has 6; 23 fields, not whole records of 6; 3 "
       "records, SPIN.ARM 4"},
      {stockLines(0, 2) + "\r\n" + stockLines(2, 2),
       "T.ARM: line 3 is empty, a stock line has 6; 25 fields, not whole records of 6; record 3 "
       "is dated 0, SPIN.ARM 930103"},
      {"930101,1,2,3,4,5,930102\r\n1,2,3,4,5\r\n" + stockLines(2, 2),
       "T.ARM: line 1 has 7 fields, a stock line has 6 (2 such lines)"},
      {stockLines(0, 4) + "\x1a" + "garbage after the end mark", "T.ARM: ok"},
      {stockLines(0, 3) + stockLine(3).substr(0, 56), "T.ARM: ok"},
  };
  for (const Case& c : cases) {
    // A directory of its own for each case, so that no file of the case before is seen.
    ScratchDir dir;
    dir.write("SPIN.ARM", marketLines(0, 4));
    dir.write("T.ARM", c.stock);
    const std::vector<std::string> lines = linesOf(checkDirectory());
    // Ends the test when the count is off, since lines[1] might otherwise lie past the end.
    ASSERT_EQ(2u, lines.size()) << c.line;
    EXPECT_EQ("SPIN.ARM: ok", lines[0]);
    EXPECT_EQ(c.line, lines[1]);
  }
}

// Small letters sort after capitals, which puts low.ARM last. The .TXT and .bak names do not end
// in .ARM and DIR.ARM is a directory, so none of the three gets a line. A.ARM agrees on the days
// it has and is named for its count alone.
TEST(Check, EveryStockFileOfTheDirectoryGetsItsLineInNameOrder) {
  ScratchDir dir;
  dir.write("SPIN.ARM", marketLines(0, 3));
  dir.write("B.ARM", stockLines(0, 3));
  dir.write("A.ARM", stockLines(0, 2));
  dir.write("low.ARM", stockLines(0, 3));
  dir.write("NOTES.TXT", "not a data file\r\n");
  dir.write("FMC.ARM.bak", "old\r\n");
  std::filesystem::create_directory(dir.path() / "DIR.ARM");
  const std::vector<FileCheck> checks = checkDirectory();
  EXPECT_EQ((std::vector<std::string>{
                "SPIN.ARM: ok",
                "A.ARM: 2 records, SPIN.ARM 3",
                "B.ARM: ok",
                "low.ARM: a run types its ticker in capitals and so never opens this file",
            }),
            linesOf(checks));
  EXPECT_TRUE(checks[0].ok());
  EXPECT_FALSE(checks[1].ok());
}

// 560 days are the most a run reads: a file of exactly 560 is ok and the
// command succeeds, one day more is a problem of both files and fails it.
TEST(Check, DaysBeyondTheReachOfARun) {
  struct Case {
    int records;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {559, "SPIN.ARM: ok\nT.ARM: ok\n", 0},
      {560, "SPIN.ARM: ok\nT.ARM: ok\n", 0},
      {561,
       "SPIN.ARM: holds 561 days; a run reads the first 560 (dorvane --update drops the "
       "oldest)\nT.ARM: holds 561 days; a run reads the first 560 (dorvane --update drops the "
       "oldest)\n",
       1},
      {562,
       "SPIN.ARM: holds 562 days; a run reads the first 560 (dorvane --update drops the "
       "oldest)\nT.ARM: holds 562 days; a run reads the first 560 (dorvane --update drops the "
       "oldest)\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    ScratchDir dir;
    // Both files get the same days, so the limit is the only thing left to complain of.
    dir.write("SPIN.ARM", marketLines(0, c.records));
    dir.write("T.ARM", stockLines(0, c.records));
    testing::internal::CaptureStdout();
    const int status = checkCommand();
    // The whole output is compared, so a note from the recovery would fail the test as well.
    EXPECT_EQ(c.out, testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.status, status);
  }
}

// The exit status is that of every file, not of the last one checked.
TEST(Check, ABadStockFileBeforeAGoodOneFailsTheCommand) {
  ScratchDir dir;
  dir.write("SPIN.ARM", marketLines(0, 3));
  dir.write("A.ARM", stockLines(0, 2));
  dir.write("B.ARM", stockLines(0, 3));
  testing::internal::CaptureStdout();
  const int status = checkCommand();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, status);
  EXPECT_EQ("SPIN.ARM: ok\nA.ARM: 2 records, SPIN.ARM 3\nB.ARM: ok\n", out);
  // With its third day A.ARM matches the market and the status turns to 0, so the 1 before came
  // from that file alone.
  dir.write("A.ARM", stockLines(0, 3));
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, checkCommand());
  EXPECT_EQ("SPIN.ARM: ok\nA.ARM: ok\nB.ARM: ok\n", testing::internal::GetCapturedStdout());
}

// Only SPIN.ARM's line is compared. In the first case 3 + 3 + 2 = 8 fields make 2 records, so
// T.ARM with its 3 differs too, but that line is not looked at.
TEST(Check, MarketFileProblems) {
  struct Case {
    std::string market;
    std::string line;
  };
  const Case cases[] = {
      {marketLines(0, 2) + "930103,450.5\r\n",
       "SPIN.ARM: line 3 has 2 fields, a market line has 3; 8 fields, not whole records of 3"},
      {marketLines(0, 2) + "930103,x,.75\r\n", "SPIN.ARM: line 3 field 2 'x' is not a number"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("SPIN.ARM", c.market);
    dir.write("T.ARM", stockLines(0, 3));
    const std::vector<std::string> lines = linesOf(checkDirectory());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(c.line, lines[0]);
  }
}

// T.ARM has 12 + 3 = 15 fields, no multiple of 6, and is faulted with no market to compare with.
// U.ARM holds one line fewer and is still ok, as there is no count to differ from.
TEST(Check, WithoutTheMarketFileEachStockFileIsCheckedOnItsOwn) {
  ScratchDir dir;
  dir.write("T.ARM", stockLines(0, 2) + "930103,1,2\r\n");
  dir.write("U.ARM", stockLines(0, 2));
  EXPECT_EQ((std::vector<std::string>{
                "SPIN.ARM: File not found or cannot be read",
                "T.ARM: line 3 has 3 fields, a stock line has 6; 15 fields, not whole records of 6",
                "U.ARM: ok",
            }),
            linesOf(checkDirectory()));
}

// GONE.ARM points at a name that is not there and LOOP.ARM at itself, so stat() fails on both,
// with ELOOP for the loop. LINK.ARM leads to a regular file and is checked like any stock file.
TEST(Check, NamesThatLeadToNoRegularFileAreProblems) {
  ScratchDir dir;
  dir.write("SPIN.ARM", marketLines(0, 3));
  dir.write("T.ARM", stockLines(0, 3));
  std::filesystem::create_symlink("MISSING.ARM", "GONE.ARM");
  std::filesystem::create_symlink("LOOP.ARM", "LOOP.ARM");
  std::filesystem::create_symlink("T.ARM", "LINK.ARM");
  ASSERT_EQ(0, ::mkfifo("PIPE.ARM", 0600));
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "SOCK.ARM");
  // Binding is what creates the name SOCK.ARM; the path is relative and so lands in the current
  // directory.
  ASSERT_EQ(0, ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  EXPECT_EQ((std::vector<std::string>{
                "SPIN.ARM: ok",
                "GONE.ARM: a symbolic link that leads nowhere, not a stock file",
                "LINK.ARM: ok",
                "LOOP.ARM: a symbolic link in a loop, not a stock file",
                "PIPE.ARM: a FIFO, not a stock file",
                "SOCK.ARM: a socket, not a stock file",
                "T.ARM: ok",
            }),
            linesOf(checkDirectory()));
  ::close(socketFd);
}

TEST(Check, AMarketFileThatIsNoRegularFileIsNamedAndNotWaitedOn) {
  ScratchDir dir;
  ASSERT_EQ(0, ::mkfifo("SPIN.ARM", 0600));
  dir.write("T.ARM", stockLines(0, 2));
  const std::vector<std::string> lines = linesOf(checkDirectory());
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("SPIN.ARM: a FIFO, not a data file", lines[0]);
}

// The field is 4 + 1000 characters long. The first 40 are shown, namely '?' for the escape byte,
// '[2J' and 36 of the x, and '...' stands for the rest.
TEST(Check, ALongFieldIsCutAndItsControlBytesShownAsQuestionMarks) {
  ScratchDir dir;
  dir.write("SPIN.ARM", marketLines(0, 2) + "930103,\x1b[2J" + std::string(1000, 'x') + ",.75\r\n");
  const std::vector<std::string> lines = linesOf(checkDirectory());
  EXPECT_EQ("SPIN.ARM: line 3 field 2 '?[2J" + std::string(36, 'x') + "...' is not a number",
            lines[0]);
}

}  // namespace
}  // namespace appender
