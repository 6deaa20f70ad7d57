/*
 * Drives the whole append dialogue with scripted keys and checks what it leaves behind: the stock
 * or market file byte by byte, the screen transcript, the exit status and the closing line. Each
 * test first makes a scratch directory and then runs the program, which opens its files by bare
 * name, so the directory has to exist before the run and outlive the checks. Most checks go
 * through one helper that runs the program and copies the driver's output into a plain struct; a
 * few set up a driver themselves to interrupt the input or to watch the file grow. The last tests
 * hand the appended files to the predictor, to show that what was written can be read back.
 */
#include "appender/dorvane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"
#include "predictor/tollan_run.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/fixture_days.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace {

// The status starts at -1, which no test expects, so a result that was not filled in cannot pass
// for a run. The tests expect 0 for a finished dialogue and 1 for one that was stopped or ran out
// of input.
struct Outcome {
  int status = -1;
  std::string transcript;
  std::string errors;       // the lines for standard error
  std::string closingLine;  // what stays on the terminal after the end
};

// Runs the program in this process until it ends by itself or the keys run out. Keys that end
// while a question is open give status 1, so the text must hold an answer, with its line end, for
// each question the test wants answered. The typed keys show up in the transcript behind the
// prompts.
Outcome runDorvane(std::string_view keys) {
  platform::ScriptedDriver driver;
  driver.redirected(true).type(keys);
  Outcome run;
  run.status = common::runProgram(driver, nullptr, "Dorvane ", appender::dorvaneMain);
  run.transcript = driver.transcript;
  run.errors = driver.errors;
  run.closingLine = driver.leftLines;
  return run;
}

// Splits at line feeds and drops them. A final line feed adds no empty element, while a tail
// without one is kept: "a\nb" and "a\nb\n" both give two lines. An open prompt at the end of a
// transcript is therefore the last element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    result.push_back(text.substr(start, end - start));
  if (start < text.size()) result.push_back(text.substr(start));
  return result;
}

// The search moves on by one character after a hit, so overlapping matches count separately: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The comparison covers the whole file, so it also proves the carriage return and line feed after
// each day and that nothing else was written.
TEST(Dorvane, AppendsTheTypedDaysInTheStockLineLayout) {
  struct Case {
    std::string keys;
    std::string expected;
  };
  // Dates are stored as numbers, so 070103 loses its zero and fills the column as " 70103". The
  // day with high 0 and low 0.0004 is accepted because the two are compared as written, 0.000
  // against 0.000. Its close of 999.9994 is written as 999.999 and opens the next day.
  const Case cases[] = {
      // Below 1 a price gets its "0"; the volume is rounded.
      {"1\nfmc\n940714,0.5,12.5,0.25,-0.5,987.5\n",
       "940714     0.500    12.500     0.250    -0.500       988\r\n"},
      {"1\nFMC\n940714,23.25,23.5,23.125,23.375,987\n",
       "940714    23.250    23.500    23.125    23.375       987\r\n"},
      // From day 2 on the open is the close typed the day before.
      {"3\nFMC\n940714,23.25,23.5,23.125,23.375,987\n940715,24,23,23.75,980\n"
       "940718,24.5,23.5,24.125,1500.4\n",
       "940714    23.250    23.500    23.125    23.375       987\r\n"
       "940715    23.375    24.000    23.000    23.750       980\r\n"
       "940718    23.750    24.500    23.500    24.125      1500\r\n"},
      {"2\nfMc\n940714,.0625,0,0.0004,999.9994,0.4\n940715,1,.5,2,1e6\n",
       "940714     0.063     0.000     0.000   999.999         0\r\n"
       "940715   999.999     1.000     0.500     2.000   1000000\r\n"},
      // Today's prices and volumes take their whole columns but for one blank,
      // each as typed.
      {"2\nfmc\n070103,1435.31,1440.5,1431.25,1438.24,12345678\n070104,54321.123,1000,99999.999,"
       "999999999\n",
       " 70103  1435.310  1440.500  1431.250  1438.240  12345678\r\n"
       " 70104  1438.240 54321.123  1000.000 99999.999 999999999\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A new directory for each case; with a shared one, the dates of an earlier case would make
    // later ones be refused as out of order.
    testing_support::ScratchDir dir;
    Outcome run = runDorvane(c.keys);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.expected, dir.read("FMC.ARM"));
  }
}

TEST(Dorvane, EachTickerOfTheTableSelectsItsOwnFile) {
  struct Case {
    std::string typed;
    std::string fileName;
    std::string endLine;
  };
  const Case cases[] = {
      {"fmc", "FMC.ARM", "FMC,END"}, {"ghv", "GHV.ARM", "GHV,END"}, {"Cnf", "CNF.ARM", "CNF,END"},
      {"SHN", "SHN.ARM", "SHN,END"}, {"lit", "LIT.ARM", "LIT,END"}, {"dGn", "DGN.ARM", "DGN,END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ScratchDir dir;
    // The open of 1 lies below the low of 2 and the close of 4 above the high of 3, yet the day is
    // accepted: the high is compared with the low and with nothing else. Many tests below use this
    // line.
    Outcome run = runDorvane("1\n" + c.typed + "\n940714,1,3,2,4,5\n");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("940714     1.000     3.000     2.000     4.000         5\r\n", dir.read(c.fileName));
    std::vector<std::string> shown = lines(run.transcript);
    // Guards the index below, since the end mark is the last line but one, followed by a line of a
    // single blank.
    ASSERT_LE(2u, shown.size());
    EXPECT_EQ(c.endLine, shown[shown.size() - 2]);
    EXPECT_EQ(" ", shown.back());
    // One directory entry in all means that the run created the ticker's file and left nothing
    // beside it.
    EXPECT_EQ(
        1u, static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                   std::filesystem::directory_iterator())));
  }
}

TEST(Dorvane, AppendingKeepsTheLinesAlreadyInTheFile) {
  testing_support::ScratchDir dir;
  // The date must be earlier than the typed 940714, because the program reads the last date in the
  // file before it asks for a day and refuses one that does not come after it.
  const std::string old = "940713    23.000    23.500    22.875    23.250      1100\r\n";
  dir.write("GHV.ARM", old);
  Outcome run = runDorvane("1\nghv\n940714,23.25,23.5,23.125,23.375,987\n");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(old + "940714    23.250    23.500    23.125    23.375       987\r\n",
            dir.read("GHV.ARM"));
}

TEST(Dorvane, ShowsTheDialogueOfEachDay) {
  testing_support::ScratchDir dir;
  Outcome run = runDorvane("2\nfmc\n940714,1,3,2,4,5\n940715,7,6,8,9\n");
  std::vector<std::string> shown = lines(run.transcript);
  // The first day takes six values and the second five, as the open is not asked for again. A line
  // of one blank closes each day, and another follows the end mark.
  const std::vector<std::string> expected = {
      "WHAT IS THE NUMBER OF TRADING DAYS TO BE APPENDED? 2",
      "Enter the stock ticker symbol, fmc",
      "PLEASE ENTER THE FOLLOWING STOCK DATA SEPARATED BY COMMAS.",
      "YYMMDD,   OPEN,   HIGH,   LOW,   CLOSE,   SALES VOLUME IN 100S",
      "940714,1,3,2,4,5",
      " ",
      "PLEASE ENTER THE FOLLOWING STOCK DATA SEPARATED BY COMMAS.",
      "YYMMDD,   HIGH,   LOW,   CLOSE,   SALES VOLUME",
      "940715,7,6,8,9",
      " ",
      "FMC,END",
      " ",
  };
  // The twelve help lines come first and have a test of their own. Checking the size before the
  // comparison keeps the iterator at offset 12 inside the vector.
  ASSERT_EQ(12 + expected.size(), shown.size());
  EXPECT_EQ(expected, std::vector<std::string>(shown.begin() + 12, shown.end()));
  EXPECT_EQ(0, run.status);
}

TEST(Dorvane, HelpLinesHaveTheirWidths) {
  testing_support::ScratchDir dir;
  // No keys are needed, because the help text is printed before the first question.
  Outcome run = runDorvane("");
  std::vector<std::string> shown = lines(run.transcript);
  // One width for each help line, in order; they have to change together with the program's table.
  // The two lines of 74 are the ones whose text is too long for 73 columns.
  const std::size_t widths[] = {73, 73, 73, 73, 73, 73, 73, 73, 74, 73, 73, 74};
  ASSERT_LE(13u, shown.size());
  for (std::size_t i = 0; i < std::size(widths); ++i) {
    SCOPED_TRACE(shown[i]);
    EXPECT_EQ(widths[i], shown[i].size());
    // The filling blanks belong at the right end, so the text starts in the first column.
    EXPECT_NE(' ', shown[i].front());
  }
  EXPECT_EQ(0u, shown[9].find("The name of the files are Stock-Ticker-Symbol.ARM   "));
  for (std::string_view part : {"DORVANE", "2815", "08-03-94", "5:12p"})
    EXPECT_NE(std::string::npos, shown[10].find(part)) << part;
  EXPECT_NE(std::string::npos, shown[11].find("dorvane.cpp"));
  EXPECT_NE(std::string::npos, shown[11].find("appender"));
  for (std::string_view ticker : {"FMC", "GHV", "CNF", "SHN", "LIT", "DGN"})
    EXPECT_NE(std::string::npos, run.transcript.find(ticker)) << ticker;
  // The prompt has no line end because no answer came; it is the unfinished tail that lines()
  // keeps.
  EXPECT_EQ("WHAT IS THE NUMBER OF TRADING DAYS TO BE APPENDED? ", shown[12]);
  // The script ran out at the first question, which cuts the program short.
  EXPECT_EQ(1, run.status);
}

TEST(Dorvane, UnknownTickerIsAskedAgainWithoutOpeningAFile) {
  const std::string kRefusal = "No stock file XYZ.ARM here, and no other stock file either.";
  const std::string kOthers =
      "New files only for FMC, GHV, CNF, SHN, LIT, DGN; SPIN is the market file.";
  testing_support::ScratchDir dir;
  // Two refused answers lead to three questions, the last of which meets the end of the input. A
  // file name typed as a ticker gets the extension once more, hence FMC.ARM.ARM in its refusal.
  Outcome refused = runDorvane("1\nxyz\nFMC.ARM\n");
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ(3u, count(refused.transcript, "Enter the stock ticker symbol, "));
  EXPECT_EQ(1u, count(refused.transcript, kRefusal));
  EXPECT_EQ(1u, count(refused.transcript, "No stock file FMC.ARM.ARM here"));
  EXPECT_EQ(2u, count(refused.transcript, kOthers));
  // Opening for append would create the file, so an empty directory shows that the ticker was
  // refused before any file was opened.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Runs in the same directory, which is still empty, so the refusal again says that there is no
  // other stock file.
  Outcome accepted = runDorvane("1\nxyz\nfmc\n940714,1,3,2,4,5\n");
  EXPECT_EQ(0, accepted.status);
  EXPECT_FALSE(dir.exists("XYZ.ARM"));
  EXPECT_EQ("940714     1.000     3.000     2.000     4.000         5\r\n", dir.read("FMC.ARM"));
  std::vector<std::string> shown = lines(accepted.transcript);
  // Elements 0 to 11 are the help text and 12 is the day count, so the first ticker question is
  // element 13 and the question after the two refusal lines is element 16.
  ASSERT_LE(17u, shown.size());
  EXPECT_EQ("Enter the stock ticker symbol, xyz", shown[13]);
  EXPECT_EQ(kRefusal, shown[14]);
  EXPECT_EQ(kOthers, shown[15]);
  EXPECT_EQ("Enter the stock ticker symbol, fmc", shown[16]);
}

TEST(Dorvane, DayCountBelowOneStopsAfterTheFileIsOpened) {
  // The count is read into a 16-bit integer, whose lowest value is -32768. The loop variable hides
  // the count() helper, so the checks in this loop use find().
  for (std::string count : {"0", "-1", "-32768"}) {
    SCOPED_TRACE(count);
    testing_support::ScratchDir dir;
    Outcome run = runDorvane(count + "\nfmc\n940714,1,3,2,4,5\n");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.transcript.find("\nSubscript out of range in module Dorvane  at address "));
    EXPECT_EQ(std::string::npos, run.transcript.find("PLEASE ENTER"));
    // The program opens the file for append before it checks the count, so an empty file remains
    // although no day was asked for.
    EXPECT_TRUE(dir.exists("FMC.ARM"));
    EXPECT_EQ("", dir.read("FMC.ARM"));
  }
}

TEST(Dorvane, BadDataLineIsAskedAgainAndWritesNothingForThatDay) {
  struct Case {
    std::string keys;
    std::string expected;
    int status;  // 1 when the input ended with the refused day still owed
  };
  // The lines are, in turn, too short, too long, and one with a letter where a number belongs. The
  // last case is too long for day 2, which takes five values and gets six; day 1 was written
  // before that and stays.
  const Case cases[] = {
      {"1\nfmc\n940714,1,2,3\n", "", 1},
      {"1\nfmc\n940714,1,3,2,4,5,6\n", "", 1},
      {"1\nfmc\n940714,1,2,x,4,5\n940714,1,3,2,4,5\n",
       "940714     1.000     3.000     2.000     4.000         5\r\n", 0},
      {"2\nfmc\n940714,1,3,2,4,5\n940715,7,6,8,9,10\n",
       "940714     1.000     3.000     2.000     4.000         5\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ScratchDir dir;
    Outcome run = runDorvane(c.keys);
    EXPECT_EQ(c.status, run.status);
    // The line ends around the text make sure that the message stands on a line of its own, and
    // the count that it came once for the one bad line.
    EXPECT_EQ(1u, count(run.transcript, "\nRedo from start\n"));
    EXPECT_EQ(c.expected, dir.read("FMC.ARM"));
  }
}

TEST(Dorvane, DayThatWouldBreakTheFileIsRefusedAndAskedAgain) {
  const std::string old = "930513    20.000    20.500    19.750    20.250       500\r\n";
  // The bad line and then this good one are typed for a single day, so a status of 0 means that
  // the refusal used up none of the day count.
  const std::string good = "930514,20,21,19.5,20.5,600\n";
  const std::string goodLine = "930514    20.000    21.000    19.500    20.500       600\r\n";
  struct Case {
    std::string typed;
    std::string refusal;
  };
  // Values are checked in column order, then the date against the file, then the high against the
  // low, and the first failure is the one reported. The fit is judged after rounding: 99999.9996
  // becomes 100000.000 and is refused. A minus sign takes a place too, so -10000 does not fit
  // while 10000 would.
  const Case cases[] = {
      {"930514,100000,100001,99999,100000,1500",
       "The price 100000.000 does not fit its column; the largest that fits is 99999.999."},
      {"930514,20,99999.9996,19.5,20.5,600",
       "The price 100000.000 does not fit its column; the largest that fits is 99999.999."},
      {"930514,20,21,-10000,20.5,600",
       "The price -10000.000 does not fit its column; the largest that fits is 99999.999."},
      {"930514,20,21,19.5,20.5,1234567890",
       "The volume 1234567890 does not fit its column; the largest that fits is 999999999."},
      {"930514,20,21,19.5,20.5,1e15",
       "The volume 1E+15 does not fit its column; the largest that fits is 999999999."},
      {"1930514,20,21,19.5,20.5,600",
       "The date 1930514 does not fit its column; the largest that fits is 999999."},
      {"930513,20,21,19.5,20.5,600",
       "The date 930513 is not after the last date in the file, 930513."},
      {"930512,20,21,19.5,20.5,600",
       "The date 930512 is not after the last date in the file, 930513."},
      {"930514,20,19.5,21,20.5,600", "The high 19.500 is below the low 21.000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ScratchDir dir;
    dir.write("FMC.ARM", old);
    Outcome run = runDorvane("1\nfmc\n" + c.typed + "\n" + good);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(old + goodLine, dir.read("FMC.ARM"));
    std::vector<std::string> shown = lines(run.transcript);
    // Compares whole lines, so a refusal with extra text before or after it is not found.
    const auto refusal = std::find(shown.begin(), shown.end(), c.refusal);
    ASSERT_NE(shown.end(), refusal) << run.transcript;
    // The day is asked again from its first question.
    ASSERT_LT(3, shown.end() - refusal);
    EXPECT_EQ("PLEASE ENTER THE FOLLOWING STOCK DATA SEPARATED BY COMMAS.", refusal[1]);
    EXPECT_EQ("YYMMDD,   OPEN,   HIGH,   LOW,   CLOSE,   SALES VOLUME IN 100S", refusal[2]);
  }
}

TEST(Dorvane, DatesAreTakenAsPeopleTypeThem) {
  struct Case {
    std::string ticker, typed, line;
  };
  // All spellings of a day end up as the same yymmdd number: the century, the dashes and the
  // surrounding blanks are dropped. The stock column pads 70103 to six places, while the market
  // file's list form writes it without padding.
  const Case cases[] = {
      {"fmc", "070103,20,21,19.5,20.5,600",
       " 70103    20.000    21.000    19.500    20.500       600\r\n"},
      {"fmc", "20070103,20,21,19.5,20.5,600",
       " 70103    20.000    21.000    19.500    20.500       600\r\n"},
      {"fmc", " 2007-01-03 ,20,21,19.5,20.5,600",
       " 70103    20.000    21.000    19.500    20.500       600\r\n"},
      {"fmc", "19991231,20,21,19.5,20.5,600",
       "991231    20.000    21.000    19.500    20.500       600\r\n"},
      {"spin", "2007-01-03,1418.3,.95", "70103,1418.3,.95\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ScratchDir dir;
    // An empty market file has no last date, so the first typed day cannot be out of order.
    if (c.ticker == "spin") dir.write("SPIN.ARM", "");
    Outcome run = runDorvane("1\n" + c.ticker + "\n" + c.typed + "\n");
    EXPECT_EQ(0, run.status) << run.transcript;
    EXPECT_EQ(c.line, dir.read(c.ticker == "spin" ? "SPIN.ARM" : "FMC.ARM"));
  }
}

TEST(Dorvane, ARefusedDateIsQuotedAsTyped) {
  // The last date is quoted from the number read back, 70103, whereas the refused date is quoted
  // in the spelling that was typed, such as 2007-01-02.
  const std::string old = "70103    20.000    20.500    19.750    20.250       500\r\n";
  struct Case {
    std::string ticker, typed, refusal;
  };
  // The first three dates are turned down when their text is read, before any comparison with the
  // file. 1070104 gets past that step and fails at its column, and the others fail on the order.
  const Case cases[] = {
      {"fmc", "20070230,20,21,19.5,20.5,600", "The date 20070230 is not a day of the calendar."},
      {"fmc", "2007-1-4,20,21,19.5,20.5,600",
       "The date 2007-1-4 is not a date as yymmdd, yyyymmdd or yyyy-mm-dd."},
      {"fmc", "abc,20,21,19.5,20.5,600",
       "The date abc is not a date as yymmdd, yyyymmdd or yyyy-mm-dd."},
      {"fmc", "20070103,20,21,19.5,20.5,600",
       "The date 20070103 is not after the last date in the file, 70103."},
      {"fmc", "2007-01-02,20,21,19.5,20.5,600",
       "The date 2007-01-02 is not after the last date in the file, 70103."},
      {"fmc", "1070104,20,21,19.5,20.5,600",
       "The date 1070104 does not fit its column; the largest that fits is 999999."},
      {"spin", "2007-01-03,1418.3,.95",
       "The date 2007-01-03 is not after the last date in the file, 70103."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ScratchDir dir;
    dir.write("FMC.ARM", old);
    dir.write("SPIN.ARM", "70103,1416.6,.9\r\n");
    Outcome run = runDorvane("1\n" + c.ticker + "\n" + c.typed + "\n");
    // No acceptable line follows the refused one, so the input ends with the day still owed.
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(1u, count(run.transcript, "\n" + c.refusal + "\n")) << run.transcript;
    EXPECT_EQ(old, dir.read("FMC.ARM"));
  }
}

// The files hold yymmdd; a date typed with its century is after the file's
// last date when the day it names is, and yymmdd crosses a century's turn.
TEST(Dorvane, DatesAreInOrderAcrossTheTurnOfACentury) {
  struct Case {
    std::string ticker, lastLine, typed;
    std::string appended;  // the line written, or empty when the date is refused
  };
  const std::string day = ",20,21,19.5,20.5,600";
  const std::string days = "    20.000    21.000    19.500    20.500       600\r\n";
  // 000103 is stored as 103, a smaller number than 991231, but it is accepted because the day it
  // names is later. The other way round, 19991231 would be stored as a larger number than 70108,
  // yet it is refused because a date typed with its century is compared as a day.
  const Case cases[] = {
      {"fmc", "991231" + days, "20000103" + day, "   103" + days},
      {"fmc", "991231" + days, "000103" + day, "   103" + days},
      {"fmc", "940516" + days, "2007-01-03" + day, " 70103" + days},
      {"fmc", " 70108" + days, "19991231" + day, ""},
      {"fmc", " 70108" + days, "2007-01-08" + day, ""},
      {"spin", "991231,1469.25,.9\r\n", "2000-01-03,1455.2,.95", "103,1455.2,.95\r\n"},
      {"spin", "70108,1416.6,.9\r\n", "1999-12-31,1469.25,.95", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " after " + c.lastLine);
    testing_support::ScratchDir dir;
    const std::string file = c.ticker == "spin" ? "SPIN.ARM" : "FMC.ARM";
    dir.write(file, c.lastLine);
    Outcome run = runDorvane("1\n" + c.ticker + "\n" + c.typed + "\n");
    EXPECT_EQ(c.appended.empty() ? 1 : 0, run.status) << run.transcript;
    EXPECT_EQ(c.lastLine + c.appended, dir.read(file));
    if (c.appended.empty()) {
      const std::string typedDate = c.typed.substr(0, c.typed.find(','));
      // Cuts the number out of the file's line. The search for its end starts at position 1 to
      // step over the one leading blank of " 70108", where the number runs from position 1 up to
      // the blank at position 6.
      const std::string lastDate = c.lastLine.substr(c.lastLine.find_first_not_of(' '),
                                                     c.lastLine.find_first_of(" ,", 1) -
                                                         c.lastLine.find_first_not_of(' '));
      EXPECT_EQ(1u, count(run.transcript, "\nThe date " + typedDate +
                                              " is not after the last date in the file, " +
                                              lastDate + ".\n"))
          << run.transcript;
    }
  }
}

TEST(Dorvane, DaysOfOneSessionMustFollowEachOther) {
  testing_support::ScratchDir dir;
  // The second day repeats the first's date, then comes in order; its open is
  // the close of the first day whatever was refused in between.
  Outcome run =
      runDorvane("2\nfmc\n930514,20,21,19.5,20.5,600\n930514,22,20,21,700\n930517,22,20,21,700\n");
  EXPECT_EQ(0, run.status);
  // Each try fills a copy of the day, which replaces the real one when it is accepted. The refused
  // try had a close of 21; without the copy that would have become the open of 930517 in place of
  // 20.500.
  EXPECT_EQ(
      "930514    20.000    21.000    19.500    20.500       600\r\n"
      "930517    20.500    22.000    20.000    21.000       700\r\n",
      dir.read("FMC.ARM"));
  // The date quoted as the file's last is that of the day just appended: the program moves its
  // last date on after each day it writes.
  EXPECT_EQ(
      1u, count(run.transcript, "The date 930514 is not after the last date in the file, 930514."));
}

TEST(Dorvane, RefusedDayWithoutAnotherLineEndsWithStatusOne) {
  struct Case {
    std::string keys;
    std::string closingLine;
    std::string expected;
  };
  // The second case is refused because the high of 19 is below the low of 20. The closing line is
  // updated after each written day, so it already names 930514 when the input ends.
  const Case cases[] = {
      {"1\nfmc\n930514,100000,100001,99999,100000,1500\n", "Appended 0 days to FMC.ARM.\n", ""},
      {"2\nfmc\n930514,20,21,19.5,20.5,600\n930517,19,20,19.5,700\n",
       "Appended 1 day to FMC.ARM, last date 930514.\n",
       "930514    20.000    21.000    19.500    20.500       600\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ScratchDir dir;
    Outcome run = runDorvane(c.keys);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.errors.find("input ended in the middle of a dialogue"))
        << run.errors;
    EXPECT_EQ(c.closingLine, run.closingLine);
    EXPECT_EQ(c.expected, dir.read("FMC.ARM"));
  }
}

TEST(Dorvane, MarketDaysMustFollowTheFilesLastDate) {
  testing_support::ScratchDir dir;
  dir.write("SPIN.ARM", "940715,541,-.5\r\n");
  // Four lines are typed for a count of two, since refused lines do not count. 940715 repeats the
  // file's date and the second 940718 repeats the day appended just before it.
  Outcome run =
      runDorvane("2\nspin\n940715,542,.7\n940718,540.25,.85\n940718,540,.9\n940719,1,1\n");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("940715,541,-.5\r\n940718,540.25,.85\r\n940719,1,1\r\n", dir.read("SPIN.ARM"));
  EXPECT_EQ(
      1u, count(run.transcript, "The date 940715 is not after the last date in the file, 940715."));
  EXPECT_EQ(
      1u, count(run.transcript, "The date 940718 is not after the last date in the file, 940718."));
}

TEST(Dorvane, StockFileThatCannotBeReadIsNotAppendedTo) {
  testing_support::ScratchDir dir;
  // The percent sign makes the third field unreadable as a number. The existing records are read
  // before the first day is asked for, so the typed day is not even reached.
  const std::string broken = "930513    20.000    %1000.000    19.750    20.250       500\r\n";
  dir.write("FMC.ARM", broken);
  Outcome run = runDorvane("1\nfmc\n930514,20,21,19.5,20.5,600\n");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(1u, count(run.transcript,
                      "\nFMC.ARM record 1: '%1000.000' is not a number in module Dorvane  at "));
  EXPECT_EQ(std::string::npos, run.transcript.find("PLEASE ENTER"));
  EXPECT_EQ(broken, dir.read("FMC.ARM"));
}

// Notes the size of the stock file at every wait for a key.
class FileWatchingDriver : public platform::ScriptedDriver {
 public:
  platform::WaitResult waitForInput(platform::Machine& machine) override {
    std::error_code ignored;
    // The overload with an error code does not throw while the file is still missing; that case is
    // noted as size 0. The bare name resolves inside the scratch directory.
    std::uintmax_t size = std::filesystem::file_size("FMC.ARM", ignored);
    sizes.push_back(ignored ? 0 : size);
    return ScriptedDriver::waitForInput(machine);
  }
  // Element n is the size seen when the program waited for key n, counted from 0, so positions in
  // the typed text can serve as indexes here.
  std::vector<std::uintmax_t> sizes;
};

TEST(Dorvane, EachDayIsInTheFileBeforeTheNextDayIsAsked) {
  testing_support::ScratchDir dir;
  FileWatchingDriver driver;
  const std::string day1 = "940714,1,3,2,4,5\n";
  driver.redirected(true).type("2\nfmc\n" + day1 + "940715,7,6,8,9\n");
  EXPECT_EQ(0, common::runProgram(driver, nullptr, "Dorvane ", appender::dorvaneMain));
  // The keys before day 2 are "2" and "fmc" with their line ends, 2 and 4 characters, and the 17
  // of day 1, so day 2 starts at index 23.
  const std::size_t firstKeyOfDay2 = 2 + 4 + day1.size();
  ASSERT_LT(firstKeyOfDay2, driver.sizes.size());
  EXPECT_EQ(0u, driver.sizes[firstKeyOfDay2 - 1]);
  // A stock line is 56 columns plus carriage return and line feed. At the wait before this one,
  // for the Enter that ends day 1, the file was still empty, so the whole line reached it between
  // the two.
  EXPECT_EQ(58u, driver.sizes[firstKeyOfDay2]);
  EXPECT_EQ(116u, dir.read("FMC.ARM").size());
}

TEST(Dorvane, InterruptKeepsTheCompletedDays) {
  testing_support::ScratchDir dir;
  platform::ScriptedDriver driver;
  // The interrupt comes in the middle of the second line, whose typed part must leave no trace.
  // The status of 130 is the usual 128 plus the number of the interrupt signal, 2.
  driver.redirected(true).type("3\nfmc\n940714,1,3,2,4,5\n940715,6,7").interrupt();
  EXPECT_EQ(130, common::runProgram(driver, nullptr, "Dorvane ", appender::dorvaneMain));
  EXPECT_EQ("940714     1.000     3.000     2.000     4.000         5\r\n", dir.read("FMC.ARM"));
}

TEST(Dorvane, FailedFileStopsWithTheFileError) {
  struct Case {
    std::string ticker;
    std::string message;
  };
  std::vector<Case> cases = {{"fmc", "\nPath/File access error in module Dorvane  at address "}};
  // On Linux this device refuses each write as if the disk were full. The case is left out on
  // systems that lack it.
  if (std::filesystem::exists("/dev/full"))
    cases.push_back({"ghv", "\nDisk full in module Dorvane  at address "});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    testing_support::ScratchDir dir;
    // A directory in the file's place makes the open fail, while the link to the device opens and
    // fails at the write. The device is no regular file, so the program skips reading old records
    // from it.
    std::filesystem::create_directory(dir.path() / "FMC.ARM");
    std::filesystem::create_symlink("/dev/full", dir.path() / "GHV.ARM");
    Outcome run = runDorvane("2\n" + c.ticker + "\n940714,1,3,2,4,5\n940715,7,6,8,9\n");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(1u, count(run.transcript, c.message));
    // This heading belongs to the second day, so its absence shows that the program stopped at the
    // first.
    EXPECT_EQ(std::string::npos, run.transcript.find("YYMMDD,   HIGH"));
  }
}

// Which file a ticker appends to: a file of the table (made when missing),
// any stock file that is here, or the market file for SPIN; any other ticker
// is refused and asked again, so that no file is made under a mistyped name.
TEST(Dorvane, TickerAppendsToItsFileWhenItIsHere) {
  const std::string kDay = "940714,1,3,2,4,5\n";
  const std::string kLine = "940714     1.000     3.000     2.000     4.000         5\r\n";
  struct Case {
    std::vector<std::string> filesHere;
    std::string typed;  // the ticker answers, each ended by Enter
    std::string file;   // the file that gets the line
  };
  // Tickers are matched in capitals, so "Hd" finds HD.ARM. In the last two cases the typed text
  // already has the extension; it would stand for SPIN.ARM.ARM, which does not exist, so it is
  // refused and the next answer is used.
  const Case cases[] = {
      {{"CC.ARM"}, "cc\n", "CC.ARM"},
      {{"HD.ARM", "SFA.ARM"}, "sfa\n", "SFA.ARM"},
      {{"HD.ARM"}, "Hd\n", "HD.ARM"},
      {{}, "fmc\n", "FMC.ARM"},
      {{"CC.ARM"}, "xyz\ncc\n", "CC.ARM"},
      {{"spin.ARM"}, "spin.arm\nFMC\n", "FMC.ARM"},
      {{"SPIN.ARM"}, "spin.ARM\nGHV\n", "GHV.ARM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ScratchDir dir;
    for (const std::string& name : c.filesHere) dir.write(name, "");
    Outcome run = runDorvane("1\n" + c.typed + kDay);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kLine, dir.read(c.file));
    // The other files are untouched, and a refused ticker made no file.
    std::set<std::string> expected(c.filesHere.begin(), c.filesHere.end());
    // Adds nothing when the file was already among those made beforehand. For a ticker of the
    // table it stands for the file that the run creates.
    expected.insert(c.file);
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      present.insert(entry.path().filename().string());
      if (entry.path().filename() != c.file) {
        EXPECT_EQ(0u, entry.file_size()) << entry.path();
      }
    }
    EXPECT_EQ(expected, present);
  }
}

TEST(Dorvane, RefusalNamesTheStockFilesHere) {
  testing_support::ScratchDir dir;
  // The names are made out of order and the refusal lists them sorted. It leaves out the market
  // file, the name in small letters and the one with another extension.
  for (const char* name : {"SPIN.ARM", "SFA.ARM", "CC.ARM", "HD.ARM", "lower.ARM", "X.DAT"})
    dir.write(name, "");
  Outcome run = runDorvane("1\nxyz\n");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(1u, count(run.transcript,
                      "\nNo stock file XYZ.ARM here; the files here are CC, HD, "
                      "SFA\nNew files only for FMC, GHV, CNF, SHN, LIT, DGN; "
                      "SPIN is the market file.\n"));
}

// SPIN appends days of the market file in its own layout, which the
// predictor reads beside the stock files.
TEST(Dorvane, SpinAppendsMarketDaysInTheMarketFileLayout) {
  struct Case {
    std::string keys;
    std::string before;
    std::string after;
  };
  // Blanks around a typed value are dropped. In the last case one line has a value too few and the
  // next a value too many, and both are asked again before the third is written.
  const Case cases[] = {
      {"2\nspin\n940714,540.25,.85\n940715,541.5,1.1\n", "940713,539,1.2\r\n",
       "940713,539,1.2\r\n940714,540.25,.85\r\n940715,541.5,1.1\r\n"},
      {"1\nSPIN\n940714, 485.45 ,1.32\n", "", "940714,485.45,1.32\r\n"},
      {"1\nspin\n940714,485.45\n940714,485.45,1,2\n940714,485.45,1\n", "", "940714,485.45,1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ScratchDir dir;
    // Without earlier content no file is made here, so those cases also show that SPIN creates its
    // file when it is missing.
    if (!c.before.empty()) dir.write("SPIN.ARM", c.before);
    Outcome run = runDorvane(c.keys);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.after, dir.read("SPIN.ARM"));
    EXPECT_FALSE(dir.exists("SPIN.ARM.ARM"));
    EXPECT_NE(std::string::npos,
              run.transcript.find("PLEASE ENTER THE FOLLOWING MARKET DATA SEPARATED BY COMMAS.\n"
                                  "YYMMDD,   S&P 400 INDUSTRIALS CLOSE,   ARMS INDEX\n"));
    EXPECT_EQ(std::string::npos, run.transcript.find("STOCK DATA"));
    EXPECT_NE(std::string::npos, run.transcript.find("\nSPIN,END\n"));
  }
}

// Whatever ends the program, one line of what went into the file stays on
// the terminal.
TEST(Dorvane, EndLeavesOneLineOfWhatWasAppended) {
  struct Case {
    std::string keys;
    int status;
    std::string closingLine;
  };
  // The line is first set once the ticker's file is open, so the last case, which ends at the
  // ticker question, leaves none. With a bad day count the file is already open and 0 days are
  // reported.
  const Case cases[] = {
      {"2\nfmc\n940714,1,3,2,4,5\n940715,7,6,8,9\n", 0,
       "Appended 2 days to FMC.ARM, last date 940715.\n"},
      {"1\nspin\n940718,540.25,.85\n", 0, "Appended 1 day to SPIN.ARM, last date 940718.\n"},
      {"3\nfmc\n940714,1,3,2,4,5\n", 1, "Appended 1 day to FMC.ARM, last date 940714.\n"},
      {"0\nghv\n", 1, "Appended 0 days to GHV.ARM.\n"},
      {"2\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ScratchDir dir;
    Outcome run = runDorvane(c.keys);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.closingLine, run.closingLine);
  }
}

// A stock line is the date in columns 1-6 and then five fields of ten columns
// each, right-aligned: open, high, low and close with three decimals, then the
// volume as a whole number.
struct StockColumns {
  // The first column is counted from 1, so 1 is taken off before it is used as a string position.
  int first, width;
  const char* pattern;
};
// The widths add up to the 56 columns of a line. The date pattern wants six digits, so it suits
// dates without a leading zero; 070103 would start with a blank.
const StockColumns kStockColumns[] = {
    {1, 6, R"(\d{6})"},
    {7, 10, R"( +-?\d+\.\d{3})"},
    {17, 10, R"( +-?\d+\.\d{3})"},
    {27, 10, R"( +-?\d+\.\d{3})"},
    {37, 10, R"( +-?\d+\.\d{3})"},
    {47, 10, R"( +\d+)"},
};

TEST(Dorvane, AppendedDaysReadBackFromTheirColumns) {
  testing_support::ScratchDir dir;
  Outcome run = runDorvane(
      "3\nlit\n940714,0.5,12.5,.0625,23.3,987.5\n940715,24.1,23.05,23.7777,1e3\n"
      "940718,999.4,0,5,12\n");
  ASSERT_EQ(0, run.status);
  // The numbers are those of the rounded columns: .0625 comes back as 0.063 and 987.5 as 988. The
  // close of 23.7777 comes back as 23.778, both as a close and as the next day's open.
  const double expected[][6] = {
      {940714, 0.5, 12.5, 0.063, 23.3, 988},
      {940715, 23.3, 24.1, 23.05, 23.778, 1000},
      {940718, 23.778, 999.4, 0, 5, 12},
  };
  const std::vector<std::string> lines = testing_support::crlfLines(dir.read("LIT.ARM"));
  ASSERT_EQ(std::size(expected), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_EQ(56u, lines[i].size());
    for (std::size_t field = 0; field < std::size(kStockColumns); ++field) {
      const StockColumns& c = kStockColumns[field];
      const std::string text = lines[i].substr(c.first - 1, c.width);
      // Every field after the date starts with a blank, so a reader that
      // splits the line at blanks finds the six numbers.
      EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << "field " << field;
      // An exact comparison works because the text and the literal spell the same decimal number
      // and so become the same double.
      EXPECT_EQ(expected[i][field], std::stod(text)) << "field " << field;
    }
  }
}

// Thirty days typed for a stock whose prices are `scale` times those of the
// fixture; from day 2 on the open is the close before, as Dorvane takes it.
std::string typedDays(double scale) {
  // The scale picks the ticker too, so that the two series go to different files: 1 types the days
  // for LIT, another scale for DGN.
  std::string keys = "30\n" + std::string(scale == 1 ? "lit" : "dgn") + "\n";
  double close = 0;
  for (int i = 0; i < 30; ++i) {
    const double open = i == 0 ? 20 : close;
    // The closes move in eighths: 20, 20.625, 21.25, 20.5 and so on. Three decimals hold them
    // exactly, so the typed text loses nothing that could make the two scales differ.
    close = 20 + (i * 5 % 11) * 0.125;
    char day[160];
    std::snprintf(day, sizeof day, "%.0f,", testing_support::fixtureDate(i));
    keys += day;
    if (i == 0) {
      std::snprintf(day, sizeof day, "%.3f,", open * scale);
      keys += day;
    }
    // The high is put above and the low below both the open and the close, so no day is refused
    // for its range. The volume is not scaled.
    std::snprintf(day, sizeof day, "%.3f,%.3f,%.3f,%d\n", (std::max(open, close) + 0.25) * scale,
                  (std::min(open, close) - 0.125) * scale, close * scale, 100 + i);
    keys += day;
  }
  return keys;
}

TEST(Dorvane, DaysAppendedToAFileOfLineFeedsAreReadBackByARun) {
  testing_support::ScratchDir dir;
  std::string market, stock;
  for (int i = 0; i < 30; ++i) {
    market += testing_support::fixtureMarketLine(i);
    std::string line = testing_support::fixtureStockLine(i, 20, testing_support::fixtureDate(i));
    // Swaps the two-character line end for a single line feed. The last two days are left out
    // because the program appends them, which brings the stock to the 30 days of the market file.
    if (i < 28) stock += line.replace(line.size() - 2, 2, "\n");
  }
  dir.write("SPIN.ARM", market);
  dir.write("LIT.ARM", stock);
  ASSERT_EQ(0, runDorvane("2\nlit\n930129,20,21,19.5,20.5,600\n930130,21,20,20.75,700\n").status);
  const std::string appended = dir.read("LIT.ARM");
  // The appended lines take over the line ends the file already has; a carriage return here would
  // mean a file with mixed ones.
  EXPECT_EQ(std::string::npos, appended.find('\r'));
  EXPECT_TRUE(
      appended.ends_with("930129    20.000    21.000    19.500    20.500       600\n"
                         "930130    20.500    21.000    20.000    20.750       700\n"));
  testing_support::InProcessRun run("LIT");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(12u, testing_support::crlfLines(dir.read("LIT.DAT")).size());
}

TEST(Dorvane, AFileGrownBeyondTheReachOfARunIsNamed) {
  const std::string warning =
      "FMC.ARM holds 561 days; a run reads the first 560 (dorvane --update drops the oldest)";
  // One day is appended to each file: 559 becomes 560, which a run still reads in full, and 560
  // becomes 561, which brings the warning. The day is written in both cases.
  for (int held : {559, 560}) {
    testing_support::ScratchDir dir;
    std::string text;
    // The dates just count up from 900101 and soon stop being calendar days. It is enough here
    // that they rise and stay before the appended 930514.
    for (int i = 0; i < held; ++i) text += testing_support::fixtureStockLine(i, 20, 900101 + i);
    dir.write("FMC.ARM", text);
    Outcome run = runDorvane("1\nfmc\n930514,20,21,19.5,20.5,600\n");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(held == 560 ? 1u : 0u, count(run.transcript, warning + "\n")) << run.transcript;
  }
}

TEST(Dorvane, PricesOfThousandsPredictTheChangesOfTheSameStockAtAThousandth) {
  testing_support::ScratchDir dir;
  std::string market;
  for (int i = 0; i < 30; ++i) market += testing_support::fixtureMarketLine(i);
  dir.write("SPIN.ARM", market);
  // Both series are typed through the program itself, so the prices compared below have passed
  // through the columns of the stock line. Both predictions use the same market file.
  ASSERT_EQ(0, runDorvane(typedDays(1)).status);
  ASSERT_EQ(0, runDorvane(typedDays(1000)).status);
  const std::vector<std::string> lines = testing_support::crlfLines(dir.read("DGN.ARM"));
  ASSERT_EQ(30u, lines.size());
  // Five digits before the point leave a single blank between the fields, which is the least that
  // still keeps the numbers apart. The line keeps its 56 columns.
  EXPECT_EQ("930101 20000.000 20250.000 19875.000 20000.000       100", lines[0]);
  for (const std::string& line : lines) EXPECT_EQ(56u, line.size()) << line;
  // An empty text means that no change differs between the two results, although the prices of one
  // stock are a thousand times those of the other.
  EXPECT_EQ("", testing_support::differentChanges(testing_support::runResult("LIT"),
                                                  testing_support::runResult("DGN")));
}

}  // namespace
