/*
 * Plays whole sessions of the program from typed keys and checks what they leave: the result file,
 * the two dumps, the screen at each wait, the transcript and the run's state. A test makes a
 * ScratchDir first, because the program and some tests use bare file names, then writes the market
 * and stock files, and hands a key script to runTollan. The scripted driver keeps a snapshot of
 * each wait, which the search helpers read afterwards. Fixture days count from 0 while records,
 * chart days and result lines count from 1, so record n holds fixture day n - 1.
 */
#include "predictor/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "model/lag_windows.h"
#include "model/regression.h"
#include "predictor/menu.h"
#include "predictor/run_state.h"
#include "predictor/tollan_run.h"
#include "tests/support/fixture_days.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using testing_support::ScratchDir;

// Day i has the date 930101 + i, a plain count that runs past the end of the month: day 24 is
// 930125 and day 40 is 930141.
double dateOf(int i) { return testing_support::fixtureDate(i); }
std::string marketLine(int i) { return testing_support::fixtureMarketLine(i); }
// The base sets the price level, so that two stocks in one test can be told apart by size alone.
// The date comes from dateOf, the one the tests expect in the market file as well.
std::string stockLine(int i, double base = 20) {
  return testing_support::fixtureStockLine(i, base, dateOf(i));
}
// The average price the program should work out from stockLine(i, base), kept as a double so that
// tests can compare dump fields with it exactly.
double averageOf(int i, double base = 20) { return testing_support::fixtureAverage(i, base); }

// The two day counts are separate so that one file can end before the other. The ticker must be in
// capitals, since the program looks for the capital form of whatever is typed. A second call in
// the same directory replaces SPIN.ARM.
void writeFiles(const ScratchDir& dir, int marketDays, int stockDays,
                const std::string& ticker = "FMC", double base = 20) {
  std::string market, stock;
  for (int i = 0; i < marketDays; ++i) market += marketLine(i);
  for (int i = 0; i < stockDays; ++i) stock += stockLine(i, base);
  dir.write("SPIN.ARM", market);
  dir.write(ticker + ".ARM", stock);
}

// For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text goes
// and an empty string is left.
std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

std::vector<std::string> lines(const std::string& bytes) {
  return testing_support::crlfLines(bytes);
}

// Binary mode keeps the CR LF line ends of the fixture files, which are copied byte for byte. A
// file that cannot be opened reads as an empty string.
std::string readSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs Tollan with the keys of one run: menu choice 2, the ticker, the start
// key, and then whatever follows. A script that runs out before the menu cuts
// the program short, which ends it with status 1.
// The state of the last run stays in `run` for the test to look at.
// The keys after the start key that take a run back to the menu and end the
// program: the summary's key, Q at the chart, N at the listing question and 4.
const std::string kRestOfTheRun = " q\nN4\n";

// One session: runTollan sets the status and fills the driver and the state. Pointers to snapshots
// point into the driver, so the outcome must outlive them.
struct RunOutcome {
  int status;
  platform::ScriptedDriver driver;
  std::unique_ptr<RunState> run = std::make_unique<RunState>();
};

// The keys are added to those the driver already holds, so a test may queue special keys first and
// pass an empty string here. The menu works on the state in the outcome, not on one of its own,
// which is why a test can read it after the program has ended.
void runTollan(RunOutcome& outcome, const std::string& keys) {
  outcome.driver.redirected(true).type(keys);
  outcome.status = common::runProgram(outcome.driver, nullptr, "Tollan  ",
                                      [&](common::Files& files) { runMenu(files, *outcome.run); });
}

// Each row is searched by itself, so a text that runs over the end of a row is not found. Tests
// that expect false should look for a text short enough to stand on one row.
bool anySnapshotShows(const platform::ScriptedDriver& driver, const std::string& text) {
  for (const auto& shot : driver.snapshots) {
    for (int row = 1; row <= 25; ++row) {
      if (shot.text.rowText(row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

// The first fit comes on day 10 and a rating needs ten estimates in a row, so day 19 is the first
// rated one. 25 days therefore give 25 - 18 = 7 result lines.
TEST(Run, TwentyFiveDaysEndNormallyWithSevenRatedDays) {
  ScratchDir dir;
  writeFiles(dir, 25, 25);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);

  std::vector<std::string> result = lines(dir.read("FMC.DAT"));
  ASSERT_EQ(7u, result.size());
  // The first ten characters are the record number and the date with their commas: "19,930119,"
  // for k = 0 and "25,930125," for k = 6.
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(std::to_string(19 + k) + "," + std::to_string(930101 + 18 + k) + ",",
              result[k].substr(0, 3 + 7));
  }
  const RunState& run = *outcome.run;
  EXPECT_EQ(25, run.chart.recordCount);
  EXPECT_EQ(7, run.ratedCount);
  // Before the first fit the chart has nothing to store, so days 1 to 9 keep the zeros of a fresh
  // state. Day 10 is the first with a price, that of fixture day 9.
  for (int day = 1; day <= 9; ++day) {
    EXPECT_EQ(0.0f, run.chart.date[day]);
    EXPECT_EQ(0.0f, run.chart.price[day]);
    EXPECT_EQ(0.0f, run.chart.pctDiff[day]);
  }
  for (int day = 10; day <= 14; ++day) EXPECT_EQ(0, run.chart.osc[day]) << day;
  EXPECT_EQ(static_cast<float>(averageOf(9)), run.chart.price[10]);
  EXPECT_EQ(static_cast<float>(dateOf(24)), run.chart.date[25]);

  EXPECT_TRUE(anySnapshotShows(outcome.driver, "Average p for 7 sets with 9 cases in each set= "));
  EXPECT_TRUE(
      anySnapshotShows(outcome.driver, "RECORD #,(starting with N=1) = 25 , LAST DATE=  930125 "));
  EXPECT_TRUE(
      anySnapshotShows(outcome.driver, "Stock ticker symbol is FMC, PRESS ANY KEY TO CONTINUE."));
  EXPECT_EQ(9u, lines(dir.read("V6C9.DAT")).size());
  EXPECT_EQ(9u, lines(dir.read("V2C9.DAT")).size());
}

// The screen at the first wait whose row shows the text, or null.
const platform::ScriptedDriver::Snapshot* snapshotWith(const platform::ScriptedDriver& driver,
                                                       int row, const std::string& text) {
  for (const auto& shot : driver.snapshots) {
    // rfind from position 0 can match only at the start of the row, so the text further along a
    // row does not count. The first match wins, even if a later wait shows the same row again.
    if (shot.text.rowText(row).rfind(text, 0) == 0) return &shot;
  }
  return nullptr;
}

// An empty field between two commas is kept, but one after a last comma is not: "a,,b" gives three
// fields and "a," gives one.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

// The opening words take 23 columns and the ticker 50, which leaves 7 for the 28 characters that
// follow. They must move to row 19 as a whole, comma included, and not break at column 80.
TEST(Run, LongTickerInTheSummaryPushesTheRestOfItsLineDown) {
  ScratchDir dir;
  const std::string ticker(50, 'T');
  writeFiles(dir, 25, 25, ticker);
  RunOutcome outcome;
  runTollan(outcome, "2\n" + ticker + "\n " + kRestOfTheRun);
  const auto* shot = snapshotWith(outcome.driver, 18, "Stock ticker symbol is " + ticker);
  ASSERT_NE(nullptr, shot);
  EXPECT_EQ(std::string::npos, shot->text.rowText(18).find(','));
  EXPECT_EQ(0u, shot->text.rowText(19).rfind(", PRESS ANY KEY TO CONTINUE.", 0));
}

TEST(Run, SummaryFillsRowsTwoToEighteen) {
  ScratchDir dir;
  // The 25-day fixture whose figures the wiring tests work out on their own.
  const std::string fixture = std::string(SOURCE_DIR) + "/tests/golden/fixture25/";
  dir.write("SPIN.ARM", readSource(fixture + "SPIN.ARM"));
  dir.write("T25.ARM", readSource(fixture + "T25.ARM"));
  RunOutcome outcome;
  runTollan(outcome, "2\nt25\n " + kRestOfTheRun);
  const auto* shot =
      snapshotWith(outcome.driver, 18, "Stock ticker symbol is T25, PRESS ANY KEY TO CONTINUE.");
  ASSERT_NE(nullptr, shot);
  const platform::TextScreen& screen = shot->text;
  struct Row {
    int row;
    std::string start;
    int fg;
  };
  // The order matters: the check of the number lines further down finds row r at rows[r - 1], so
  // rows 1 to 5 must stay the first five entries. Colour 15 is bright white and 7 the normal grey.
  const Row rows[] = {
      {1, "DAYS (starting with N=1)= 25 ", 15},
      {2, "RECORD #,(starting with N=1) = 25 , LAST DATE=  930128 ", 7},
      {3, "Average p for 7 sets with 9 cases in each set=  .4662825 ", 7},
      {4, "Average (Absolute %Diff.)/(% std. error of the estimate)= 1.477053 ", 7},
      {5, "(%Diff.)/(% std. error of the estimate) for last set=-1.174238 ", 7},
      {14, "A GRAPH WILL COME UP ON THE MONITOR AT THE END OF THIS TEXT. THE RED LINE", 15},
      {15, "REFERS TO THE AVERAGE STOCK PRICE. ITS VERTICAL SCALE IS SHOWN ON THE LEFT", 15},
      {16, "LEFT-HAND SIDE OF THE CHART. THE STIPPLED GREEN LINE REFERS TO THE NEXT-DAY", 15},
      {17, "PREDICTED PERCENT PRICE CHANGE WHOSE SCALE IS ON THE RIGHTSIDE OF THE CHART.", 15},
      {18, "Stock ticker symbol is T25, PRESS ANY KEY TO CONTINUE.", 15},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.start, screen.rowText(r.row).substr(0, r.start.size())) << r.row;
    EXPECT_EQ(r.fg, screen.at(r.row, 2).fg) << r.row;
  }
  // The eight explanatory lines stand in rows 6 to 13 and end before the last two columns.
  for (int row = 6; row <= 13; ++row) {
    EXPECT_NE(' ', screen.at(row, 1).ch) << row;
    // A row has 80 columns, so the text from position 78 on is its last two.
    EXPECT_EQ("  ", screen.rowText(row).substr(78)) << row;
    EXPECT_EQ(7, screen.at(row, 1).fg) << row;
  }
  // With a short ticker nothing spills over from row 18. A ticker long enough to spill fills this
  // row.
  EXPECT_EQ(std::string(80, ' '), screen.rowText(19));

  // Each number line ends where its number does.
  for (int row = 2; row <= 5; ++row) {
    // What follows the expected text must be blanks up to column 80. A number printed with more
    // digits than expected would pass the comparison of the row's start above but fail here.
    EXPECT_EQ(std::string(80 - rows[row - 1].start.size(), ' '),
              screen.rowText(row).substr(rows[row - 1].start.size()))
        << row;
  }
}

// The summary shows the prediction for the next trading day on row 20: the
// last day's price moved by its Per.diff, as the last result line has them.
// A run through a pipe also leaves it as the transcript's last line.
TEST(Run, SummaryShowsTheNextDayOnAFreeRow) {
  ScratchDir dir;
  const std::string fixture = std::string(SOURCE_DIR) + "/tests/golden/fixture25/";
  dir.write("SPIN.ARM", readSource(fixture + "SPIN.ARM"));
  dir.write("T25.ARM", readSource(fixture + "T25.ARM"));
  RunOutcome outcome;
  runTollan(outcome, "2\nt25\n " + kRestOfTheRun);
  ASSERT_EQ(0, outcome.status);
  // The last result line belongs to the last day of the run. Its fields 2 and 3 are the price and
  // the predicted percent change, from which the test works out the screen line on its own.
  const std::vector<std::string> last = fieldsOf(lines(dir.read("T25.DAT")).back());
  ASSERT_EQ(6u, last.size());
  const double price = std::stod(last[2]);
  const double change = std::stod(last[3]);
  char expected[80];
  // Only a rise needs a sign added: a fall brings its own minus from the number format, and a
  // change of 0 stands without one.
  std::snprintf(expected, sizeof expected, "Next day: average price %.2f, %s%.2f %%",
                price * (1 + change / 100), change > 0 ? "+" : "", change);
  const auto* shot = snapshotWith(outcome.driver, 20, "Next day: average price ");
  ASSERT_NE(nullptr, shot);
  EXPECT_EQ(expected, trimmed(shot->text.rowText(20)));
  EXPECT_EQ(15, shot->text.at(20, 1).fg);
  EXPECT_NE(nullptr, snapshotWith(outcome.driver, 18, "Stock ticker symbol is T25, PRESS ANY KEY"));
  // The line is left exactly once, with one line end and no padding to the width of the screen.
  EXPECT_EQ(std::string(expected) + "\n", outcome.driver.leftLines);
}

TEST(Run, NextDayLineHasTwoDecimalsAndASign) {
  struct Case {
    float price;
    float perDiff;
    const char* line;
  };
  // The sum is done on the single-precision values, which can show in the cents. 54321.12f is
  // really 54321.12109375, and times 1.0125 that is 55000.1351, printed as 55000.14; the decimal
  // 54321.12 would give 55000.134 and so 55000.13.
  const Case cases[] = {
      {48.46f, -0.18f, "Next day: average price 48.37, -0.18 %"},
      {20, 1.5f, "Next day: average price 20.30, +1.50 %"},
      {0.5f, 0, "Next day: average price 0.50, 0.00 %"},
      {1234.5f, -12.345f, "Next day: average price 1082.10, -12.35 %"},
      {54321.12f, 1.25f, "Next day: average price 55000.14, +1.25 %"},
  };
  for (const Case& c : cases) {
    RunState run;
    run.price = c.price;
    run.perDiff = c.perDiff;
    EXPECT_EQ(c.line, nextDayLine(run));
  }
}

// Ten days are the shortest run. Its only fit is made on day 10 and its estimate is for day 11, so
// there is no earlier estimate to rate or to put beside a price.
TEST(Run, TenDayRunDumpsOneFitAndNoRatedPrediction) {
  ScratchDir dir;
  writeFiles(dir, 10, 10);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", dir.read("FMC.DAT"));
  EXPECT_EQ(10, outcome.run->chart.recordCount);
  std::vector<std::string> v6 = lines(dir.read("V6C9.DAT"));
  std::vector<std::string> v2 = lines(dir.read("V2C9.DAT"));
  ASSERT_EQ(9u, v6.size());
  ASSERT_EQ(9u, v2.size());
  for (int k = 0; k < 9; ++k) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.17g,0", averageOf(9 - k));
    EXPECT_EQ(expected, v2[k]) << k;
    EXPECT_EQ(6u, fieldsOf(v6[k]).size()) << v6[k];
  }
}

TEST(Run, LastFitClampsTheRegressionDumpButNotTheLastSet) {
  ScratchDir dir;
  std::string market, stock;
  for (int i = 0; i < 12; ++i) {
    market += marketLine(i);
    // Only the last day jumps to the doubled price level, so the newest line of each dump is the
    // one where clamped and unclamped prices differ.
    stock += stockLine(i, i == 11 ? 40 : 20);
  }
  dir.write("SPIN.ARM", market);
  dir.write("FMC.ARM", stock);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  std::vector<std::string> v6 = lines(dir.read("V6C9.DAT"));
  std::vector<std::string> v2 = lines(dir.read("V2C9.DAT"));
  ASSERT_EQ(9u, v6.size());
  ASSERT_EQ(9u, v2.size());
  double outlier = averageOf(11, 40);
  // An exact comparison is right here, because the 17 significant digits of the dump give back the
  // same double when read.
  EXPECT_EQ(outlier, std::stod(fieldsOf(v2[0]).at(0)));
  double clamped = std::stod(fieldsOf(v6[0]).at(0));
  EXPECT_LT(clamped, outlier);
  // The limit itself is not pinned, only that it lies between the price of the day before and the
  // outlier: the price is pulled in, not replaced by its neighbour.
  EXPECT_GT(clamped, averageOf(10));
}

TEST(Run, SecondRunReplacesBothDumps) {
  ScratchDir dir;
  writeFiles(dir, 12, 12, "FMC");
  writeFiles(dir, 12, 12, "GHV", 60);
  RunOutcome outcome;
  // One session with two runs. After the first run come the summary's key, q at the chart and N at
  // the listing question, and then 2 at the menu starts the second.
  runTollan(outcome, "2\nfmc\n  q\nN2\nghv\n " + kRestOfTheRun);
  std::vector<std::string> v2 = lines(dir.read("V2C9.DAT"));
  ASSERT_EQ(9u, v2.size());
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(averageOf(11 - k, 60), std::stod(fieldsOf(v2[k]).at(0))) << k;
  }
  std::vector<std::string> v6 = lines(dir.read("V6C9.DAT"));
  ASSERT_EQ(9u, v6.size());
  // The stocks lie near 20 and near 60, so a value above 50 can only be the second stock's,
  // whatever clamping did to it. The oldest line is checked, where a leftover of the first run
  // would last longest.
  EXPECT_GT(std::stod(fieldsOf(v6[8]).at(0)), 50.0);
}

TEST(Run, ListingQuestionTakesSmallYAndIgnoresAShiftKey) {
  {
    ScratchDir dir;
    writeFiles(dir, 12, 12);
    RunOutcome outcome;
    // The script ends with the y, so the program is cut short at the question that follows. That
    // question on the screen is enough to show that the small letter counted as yes.
    runTollan(outcome, "2\nfmc\n  q\ny");
    EXPECT_TRUE(anySnapshotShows(outcome.driver, "  PRINT TO SCREEN OR PRINTER? (S/P)"));
  }
  {
    ScratchDir dir;
    writeFiles(dir, 12, 12);
    RunOutcome outcome;
    // A shift key has no character to put in a key string, so it is queued on the driver and
    // runTollan adds nothing. Pressed alone it is not a yes: the run goes back to the menu without
    // the second question.
    outcome.driver.type("2\nfmc\n  q\n").modifier();
    runTollan(outcome, "");
    EXPECT_FALSE(anySnapshotShows(outcome.driver, "PRINT TO SCREEN OR PRINTER?"));
    // Back in the menu, which is printed over a cleared screen.
    const platform::ScriptedDriver::Snapshot& last = outcome.driver.snapshots.back();
    bool menuShown = false;
    for (int row = 1; row <= 25; ++row) {
      menuShown = menuShown || last.text.rowText(row).find("What number will it be?") == 0;
    }
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(std::string::npos, last.text.rowText(12).find("PRINT THE GRAPH DATA?"));
  }
}

TEST(Run, ResultLineHoldsTheUncorrectedPriceInListForm) {
  ScratchDir dir;
  writeFiles(dir, 20, 20, "CC");
  RunOutcome outcome;
  runTollan(outcome, "2\ncc\n " + kRestOfTheRun);
  std::vector<std::string> result = lines(dir.read("CC.DAT"));
  ASSERT_EQ(2u, result.size());
  // The dates lie after all of CC's dividends, yet Price is the plain average.
  std::regex layout(R"(19,930119,([-.0-9E+]+),([-.0-9E+]+),([-.0-9E+]+),([-.0-9E+]+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(result[0], m, layout)) << result[0];
  char price[32];
  // A result line gives single-precision figures with up to seven significant digits and no zero
  // before the point, so 0.25 would stand as .25.
  std::snprintf(price, sizeof price, "%.7g", averageOf(18));
  std::string expected = price;
  if (expected.rfind("0.", 0) == 0) expected.erase(0, 1);
  // The corrected price is a separate figure, kept in the state with the latest day first: entry 1
  // is day 19 of the 20. The dividends are added as widened single-precision values, since 0.03 as
  // a double is a slightly different number and the comparison is exact.
  EXPECT_EQ(expected, m[1].str());
  // 930119 lies after CC's first two ex-dividend dates only.
  EXPECT_EQ(averageOf(18) + static_cast<double>(0.03f) + static_cast<double>(0.03f),
            outcome.run->actualPrices[1]);
}

TEST(Run, DumpFilesHoldTheLastSetsInListForm) {
  ScratchDir dir;
  writeFiles(dir, 12, 12);
  RunOutcome outcome;
  runTollan(outcome, "2\nFMC\n " + kRestOfTheRun);
  std::vector<std::string> v6 = lines(dir.read("V6C9.DAT"));
  std::vector<std::string> v2 = lines(dir.read("V2C9.DAT"));
  ASSERT_EQ(9u, v6.size());
  ASSERT_EQ(9u, v2.size());
  // Powers of 1.05 in single precision, which is 1.049999952316284: line k holds the power 8 - k,
  // from the eighth for the newest day down to 1 for the oldest. Powers of an exact 1.05 would
  // differ from the seventh digit on.
  const char* timeFactors[9] = {"1.477454907022934", "1.407099975351133", "1.340095275477957",
                                "1.276281272700753", "1.215506029200569", "1.157624842286117",
                                "1.102499899864199", "1.049999952316284", "1"};
  for (int k = 0; k < 9; ++k) {
    std::vector<std::string> fields;
    std::stringstream in(v6[k]);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    ASSERT_EQ(6u, fields.size()) << v6[k];
    EXPECT_EQ(timeFactors[k], fields[1]);
  }
  // Field 1 of V2C9 is the unclamped average price; with fewer than 19 days
  // only H(1) and H(2) hold predictions.
  for (int k = 0; k < 9; ++k) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.17g,", averageOf(11 - k));
    EXPECT_EQ(expected, v2[k].substr(0, std::string(expected).size())) << k;
    // Twelve days have fits on days 10, 11 and 12. Each line pairs a day with the estimate made
    // the day before, so day 12 and day 11 have one, while day 10 and those before it show 0.
    if (k >= 2) {
      EXPECT_EQ(",0", v2[k].substr(v2[k].size() - 2)) << k;
    }
  }
}

// Lines are kept up to the last complete day: 29 - 18 = 11. The average p and the dumps belong to
// a normal end, so the average stays 0 and no dump is written.
TEST(Run, StockFileEndingFirstGivesTheEarlyEndWithoutSummary) {
  ScratchDir dir;
  writeFiles(dir, 30, 29);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  EXPECT_TRUE(anySnapshotShows(outcome.driver, "THE STOCK FILE HAS ENDED"));
  EXPECT_TRUE(anySnapshotShows(outcome.driver, "PRESS ANY KEY TO CONTINUE."));
  EXPECT_FALSE(anySnapshotShows(outcome.driver, "Average p for"));
  EXPECT_FALSE(dir.exists("V6C9.DAT"));
  EXPECT_EQ(0.0f, outcome.run->chart.avgP);
  EXPECT_EQ(29, outcome.run->chart.recordCount);
  EXPECT_EQ(11u, lines(dir.read("FMC.DAT")).size());
}

TEST(Run, DateMismatchStopsAndKeepsTheLinesWritten) {
  // Day 22 follows a whole number of days fitted together, day 24 two days more.
  struct Case {
    int mismatch;  // the record, from 0
    std::size_t lines;
  };
  // Fits start on day 10. Before day 22 there are 12 of them, three groups of four with none
  // waiting; before day 24 there are 14, so two days still wait. Those two must be written too
  // before the stop: days 19 to 23 give 5 lines.
  for (const Case c : {Case{21, 3}, Case{23, 5}}) {
    SCOPED_TRACE(c.mismatch);
    ScratchDir dir;
    std::string market, stock;
    for (int i = 0; i < 30; ++i) {
      market += marketLine(i);
      // The odd line is that of fixture day 40, whose date 930141 matches no market record among
      // the 30.
      stock += i == c.mismatch ? stockLine(40) : stockLine(i);
    }
    dir.write("SPIN.ARM", market);
    dir.write("FMC.ARM", stock);
    RunOutcome outcome;
    runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(c.lines, lines(dir.read("FMC.DAT")).size());
    // The stop message is read from the machine's own screen as it stands after the program has
    // ended, not from a snapshot, which is taken only at a wait.
    const platform::TextScreen& screen = platform::machine().text;
    // The number serves twice: as the day in the message and as the last two digits of the market
    // date, since record 22 has the date 930122.
    const std::string day = std::to_string(c.mismatch + 1);
    EXPECT_EQ("DATE SEQUENCE ERROR at day " + day + ": FMC.ARM has 930141, SPIN.ARM 9301" + day,
              screen.rowText(2).substr(0, 66));
    EXPECT_EQ(std::string(80, ' '), screen.rowText(3));
    EXPECT_EQ(std::string(80, ' '), screen.rowText(4));
    EXPECT_EQ("STOP in module Tollan   at address ", screen.rowText(5).substr(0, 35));
  }
}

TEST(Run, EqualDatesWrittenDifferentlyMatch) {
  ScratchDir dir;
  std::string market;
  for (int i = 0; i < 12; ++i) {
    char line[64];
    // The market dates are written as 930101.0 and the stock dates without a decimal, so the run
    // goes through only if the dates are compared as numbers and not as text.
    std::snprintf(line, sizeof line, "%.1f   %.2f   %.2f\r\n", dateOf(i), 500.0, 1.0 + i * 0.01);
    market += line;
  }
  std::string stock;
  for (int i = 0; i < 12; ++i) stock += stockLine(i);
  dir.write("SPIN.ARM", market);
  dir.write("FMC.ARM", stock);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(12, outcome.run->chart.recordCount);
}

TEST(Run, FewerThanTenRecordsSayThatARunNeedsTenDays) {
  struct Case {
    int marketDays, stockDays;
    std::string notice;
  };
  // With equal counts both files are named, otherwise only the shorter one. A count of 1 takes the
  // singular, and empty files are counted like any others. Nine records, the most that are still
  // too few, appear both ways.
  const Case cases[] = {
      {9, 9, "SPIN.ARM and FMC.ARM have 9 records: a run needs at least 10 days"},
      {1, 1, "SPIN.ARM and FMC.ARM have 1 record: a run needs at least 10 days"},
      {0, 0, "SPIN.ARM and FMC.ARM have 0 records: a run needs at least 10 days"},
      {5, 12, "SPIN.ARM has 5 records: a run needs at least 10 days"},
      {12, 9, "FMC.ARM has 9 records: a run needs at least 10 days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    ScratchDir dir;
    writeFiles(dir, c.marketDays, c.stockDays);
    RunOutcome outcome;
    runTollan(outcome, "2\nfmc\n ");
    EXPECT_EQ(1, outcome.status);
    EXPECT_NE(std::string::npos,
              outcome.driver.transcript.find("\n" + c.notice + " in module Tollan   at address "))
        << outcome.driver.transcript;
  }
}

// The counterpart of the stock file ending first, with a notice that names the market file. The 30
// complete days leave 30 - 18 = 12 result lines.
TEST(Run, MarketFileEndingFirstGivesItsEarlyEndWithoutSummary) {
  ScratchDir dir;
  writeFiles(dir, 30, 35);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  EXPECT_TRUE(anySnapshotShows(
      outcome.driver,
      "THE MARKET FILE SPIN.ARM HAS ENDED AT RECORD 30, BUT THE STOCK FILE HAS MORE."));
  EXPECT_TRUE(anySnapshotShows(outcome.driver, "PRESS ANY KEY TO CONTINUE."));
  EXPECT_FALSE(anySnapshotShows(outcome.driver, "Average p for"));
  EXPECT_FALSE(dir.exists("V6C9.DAT"));
  EXPECT_EQ(0.0f, outcome.run->chart.avgP);
  EXPECT_EQ(30, outcome.run->chart.recordCount);
  EXPECT_EQ(12u, lines(dir.read("FMC.DAT")).size());
}

// The limit stops the run although both files go on. Result lines are written for days 19 to 560,
// which is 542, but the run has no normal end, so it gives neither a summary nor dumps.
TEST(Run, StopsReadingAfter560Days) {
  ScratchDir dir;
  writeFiles(dir, 600, 600);
  RunOutcome outcome;
  runTollan(outcome, "2\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(560, outcome.run->chart.recordCount);
  EXPECT_EQ(560 - 18, static_cast<int>(lines(dir.read("FMC.DAT")).size()));
  EXPECT_FALSE(dir.exists("V6C9.DAT"));
  EXPECT_FALSE(anySnapshotShows(outcome.driver, "Average p for"));
  EXPECT_EQ(0.0f, outcome.run->chart.avgP);
}

// Eleven days of prices of 0 near the end, which no band clamps, leave the windows without a fit
// on the last day the run reads. The days a run fits one at a time as they come rates are exactly
// those with a result line, the last ones too.
TEST(Run, EveryDayRatedOneAtATimeHasItsLineWhenTheLastDayHasNoFit) {
  ScratchDir dir;
  std::string market, stock;
  // Records 541 to 551 are zero. On day 560 the ten-day price window reaches back exactly to
  // record 551, so its oldest entry is 0 and the day has no fit.
  const auto zero = [](int i) { return i >= 540 && i <= 550; };
  for (int i = 0; i < 600; ++i) {
    market += marketLine(i);
    char line[80];
    std::snprintf(line, sizeof line, "%6.0f   %7.3f   %7.3f   %7.3f   %7.3f   %7d\r\n", dateOf(i),
                  0.0, 0.0, 0.0, 0.0, 100 + i);
    stock += zero(i) ? std::string(line) : stockLine(i);
  }
  dir.write("SPIN.ARM", market);
  dir.write("ZZZ.ARM", stock);
  // The model a day at a time over the same days: which days get a rating.
  std::vector<int> ratedDays;
  model::RegressionWindows w;
  model::Window predictions{};
  for (int n = 1; n <= kMaxDays; ++n) {
    const int i = n - 1;
    model::shiftWindows(w);
    w.timeWin = model::timeFactors();
    w.priceWin[0] = zero(i) ? 0.0 : averageOf(i);
    w.lagPriceWin[0] = w.priceWin[0];
    // A zero in the oldest place means that the window is not full yet or that the price there is
    // 0. The day is left before the estimates are shifted, so a day without a fit does not push an
    // older estimate out.
    if (w.priceWin[model::kWindowLength - 1] == 0) continue;
    // The figures as the files give them, near enough: only whether a day is rated matters.
    w.armsIndexWin[0] = 0.7 + (i * 11 % 9) * 0.1;
    w.indexCloseWin[0] = (450 + (i * 37 % 23) * 0.5) / 100;
    w.closeWin[0] = zero(i) ? 0.0 : 20 + (i * 5 % 11) * 0.125;
    model::shiftH(predictions);
    predictions[0] = model::estimateNextDay(w);
    // A day counts as rated only when the oldest place of the estimates is filled, which first
    // happens on day 19.
    if (predictions[model::kWindowLength - 1] != 0) ratedDays.push_back(n);
  }
  // If the last day had a fit after all, the case this test is for would not arise and the checks
  // below would prove nothing.
  ASSERT_LT(ratedDays.back(), kMaxDays) << "the last day must have no fit";
  RunOutcome outcome;
  runTollan(outcome, "2\nzzz\n " + kRestOfTheRun);
  EXPECT_EQ(0, outcome.status);
  const std::vector<std::string> written = lines(dir.read("ZZZ.DAT"));
  ASSERT_EQ(ratedDays.size(), written.size());
  // Four characters hold a three-digit day and its comma, so this also fails if the last line
  // belongs to any other day.
  EXPECT_EQ(std::to_string(ratedDays.back()) + ",", written.back().substr(0, 4));
}

// The screen at the last wait, where a test's script ran out or the program ended.
const platform::TextScreen& lastScreen(const platform::ScriptedDriver& driver) {
  // At least one wait must have happened, since back() is undefined on an empty list.
  return driver.snapshots.back().text;
}

// After a listing sent to the printer, whose screen is not cleared, the
// menu's complaint stands on its row without the listing question behind it.
TEST(RunStart, MenuComplaintAfterAPrintedListingStandsAlone) {
  ScratchDir dir;
  writeFiles(dir, 20, 20);
  RunOutcome outcome;
  // After q the keys are y for the listing, p for the printer, one key to go on, the wrong choice
  // 7 and then 4 to end the program.
  runTollan(outcome, "2\nfmc\n  q\nyp\n 7\n4\n");
  EXPECT_EQ(0, outcome.status);
  EXPECT_FALSE(outcome.driver.exhausted);
  const auto* shot = snapshotWith(outcome.driver, 12, "Enter 1,2,3, or 4");
  ASSERT_NE(nullptr, shot);
  // The search matches only the start of the row. Comparing the whole trimmed row is what shows
  // that nothing of the listing question is left behind the complaint.
  EXPECT_EQ("Enter 1,2,3, or 4", trimmed(shot->text.rowText(12)));
}

TEST(RunStart, MissingStockFileIsNamedAndTheTickerAskedAgain) {
  ScratchDir dir;
  writeFiles(dir, 20, 20);
  writeFiles(dir, 20, 20, "CC");
  dir.write("xyz.ARM", "");  // small letters: no typed ticker opens it
  RunOutcome outcome;
  runTollan(outcome, "2\nxyz\n");
  EXPECT_EQ(1, outcome.status);
  const platform::TextScreen& screen = lastScreen(outcome.driver);
  // The small-letter file is neither opened nor offered, and the names that are offered come in
  // alphabetical order, although FMC was written before CC.
  EXPECT_EQ("No stock file XYZ.ARM here; the files here are CC, FMC", trimmed(screen.rowText(14)));
  EXPECT_EQ("Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol.",
            trimmed(screen.rowText(13)));
  // The cursor is back on the row of the prompt, above the message, ready for the next answer.
  EXPECT_EQ(13, screen.row());
  EXPECT_FALSE(dir.exists("XYZ.DAT"));
  EXPECT_NE(std::string::npos,
            outcome.driver.errors.find("tollan: input ended in the middle of a dialogue, at "
                                       "\"Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker "
                                       "symbol.\""));

  // The next answer is a run of its own, as if it had been the first.
  RunOutcome again;
  runTollan(again, "2\nxyz\nfmc\n " + kRestOfTheRun);
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(2u, lines(dir.read("FMC.DAT")).size());
  EXPECT_EQ(20, again.run->chart.recordCount);
}

TEST(RunStart, ManyStockFilesAreNamedOnTwoRows) {
  ScratchDir dir;
  writeFiles(dir, 20, 20);
  // Empty files will do, because only their names are wanted. With FMC there are 41, more than two
  // rows can hold.
  for (int i = 0; i < 40; ++i) dir.write("S" + std::to_string(100 + i) + ".ARM", "");
  RunOutcome outcome;
  runTollan(outcome, "2\nxyz\n");
  const platform::TextScreen& screen = lastScreen(outcome.driver);
  const std::string message = trimmed(screen.rowText(14) + screen.rowText(15));
  EXPECT_EQ(0u, message.rfind("No stock file XYZ.ARM here; the files here are FMC, S100, S101, "));
  EXPECT_TRUE(message.ends_with(", ...")) << message;
  // Two rows have 160 columns and the message may fill at most 159 of them. The list is cut with
  // ", ..." to fit.
  EXPECT_LE(message.size(), 159u);
}

// A run that cannot start says why on the menu's row 12 and goes back to the
// menu, with every file as it was: nothing is emptied before all is checked.
struct NoStartCase {
  // The preparation runs after both inputs and an old FMC.DAT have been written, and it spoils one
  // thing. The reason is the whole text expected on the menu's row 12.
  const char* what;
  void (*prepare)(const ScratchDir& dir);
  const char* reason;
};

// A symbolic link is a name that leads to the file, while a hard link is the file itself under a
// second name, so only comparing the files and not their names finds both. FMC.DAT is removed
// before it is linked, because making a link under a name that exists fails.
const NoStartCase kNoStartCases[] = {
    {"no SPIN.ARM", [](const ScratchDir&) { std::remove("SPIN.ARM"); },
     "No market file SPIN.ARM here; a run reads it beside FMC.ARM."},
    {"no stock file at all", [](const ScratchDir&) { std::remove("FMC.ARM"); },
     "No stock file FMC.ARM here, and no other stock file either."},
    {"result file a symbolic link to SPIN.ARM",
     [](const ScratchDir&) {
       std::remove("FMC.DAT");
       std::filesystem::create_symlink("SPIN.ARM", "FMC.DAT");
     },
     "FMC.DAT is the same file as SPIN.ARM; a run would empty it."},
    {"result file a hard link to the stock file",
     [](const ScratchDir&) {
       std::remove("FMC.DAT");
       std::filesystem::create_hard_link("FMC.ARM", "FMC.DAT");
     },
     "FMC.DAT is the same file as FMC.ARM; a run would empty it."},
    {"dump file a symbolic link to SPIN.ARM",
     [](const ScratchDir&) { std::filesystem::create_symlink("SPIN.ARM", "V6C9.DAT"); },
     "V6C9.DAT is the same file as SPIN.ARM; a run would empty it."},
    {"dump file a hard link to the stock file",
     [](const ScratchDir&) { std::filesystem::create_hard_link("FMC.ARM", "V2C9.DAT"); },
     "V2C9.DAT is the same file as FMC.ARM; a run would empty it."},
    {"result file a hard link to another stock file",
     [](const ScratchDir& dir) {
       std::remove("FMC.DAT");
       // This file is not an input of the run, yet it is another stock's data that opening the
       // result file for writing would empty, so it counts like the run's own inputs.
       dir.write("GHV.ARM", "old stock\r\n");
       std::filesystem::create_hard_link("GHV.ARM", "FMC.DAT");
     },
     "FMC.DAT is the same file as GHV.ARM; a run would empty it."},
    {"dump file a symbolic link to another stock file",
     [](const ScratchDir& dir) {
       dir.write("GHV.ARM", "old stock\r\n");
       std::filesystem::create_symlink("GHV.ARM", "V6C9.DAT");
     },
     "V6C9.DAT is the same file as GHV.ARM; a run would empty it."},
};

TEST(RunStart, RunThatCannotStartChangesNoFileAndSaysWhy) {
  for (const NoStartCase& c : kNoStartCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeFiles(dir, 20, 20);
    dir.write("FMC.DAT", "old results\r\n");
    c.prepare(dir);
    // Read after the preparation, so that the comparison is with the files as the run finds them,
    // links included.
    const std::string market = dir.read("SPIN.ARM");
    const std::string stock = dir.read("FMC.ARM");
    const std::string results = dir.read("FMC.DAT");
    RunOutcome outcome;
    // There is no start key in the script. The 4 must reach the menu, which it does only if the
    // run is turned down before it asks for that key.
    runTollan(outcome, "2\nfmc\n4\n");
    EXPECT_EQ(0, outcome.status);
    EXPECT_FALSE(outcome.driver.exhausted);
    EXPECT_EQ(market, dir.read("SPIN.ARM"));
    EXPECT_EQ(stock, dir.read("FMC.ARM"));
    EXPECT_EQ(results, dir.read("FMC.DAT"));
    EXPECT_FALSE(anySnapshotShows(outcome.driver, "HIT A KEY TO START THE PROGRAM."));
    // The menu asks again with the reason below its prompt and no ticker prompt left.
    const platform::TextScreen* menu = nullptr;
    for (const auto& shot : outcome.driver.snapshots) {
      // The loop keeps the last menu on the screen. The first one, shown before the ticker was
      // typed, has no reason on it yet.
      if (trimmed(shot.text.rowText(11)) == "What number will it be?---->") menu = &shot.text;
    }
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(c.reason, trimmed(menu->rowText(12)));
    EXPECT_EQ("", trimmed(menu->rowText(13)));
  }
}

TEST(Run, TickersThatAreNotPlainNamesOpenNothing) {
  // Each of these holds a slash and so would lead to another directory. The session ends with
  // status 1 and does not ask for the ticker again.
  for (const char* ticker : {"../x", "a/b", "/tmp/x"}) {
    ScratchDir dir;
    writeFiles(dir, 20, 20);
    RunOutcome outcome;
    runTollan(outcome, std::string("2\n") + ticker + "\n " + kRestOfTheRun);
    EXPECT_EQ(1, outcome.status) << ticker;
    EXPECT_NE(std::string::npos, outcome.driver.transcript.find("Bad file name")) << ticker;
  }
}

TEST(Run, EmptyTickerGoesBackToTheMenu) {
  // A ticker of blanks counts as empty. Neither is taken as a bad file name, which would end the
  // program with status 1.
  for (const char* ticker : {"", "   "}) {
    ScratchDir dir;
    writeFiles(dir, 20, 20);
    const std::string results = dir.read("FMC.DAT");
    RunOutcome outcome;
    runTollan(outcome, std::string("2\n") + ticker + "\n4\n");
    EXPECT_EQ(0, outcome.status) << '"' << ticker << '"';
    EXPECT_FALSE(outcome.driver.exhausted);
    EXPECT_EQ(std::string::npos, outcome.driver.transcript.find("Bad file name"));
    const std::string& transcript = outcome.driver.transcript;
    const std::size_t first = transcript.find("What number will it be?---->");
    // The search starts one character after the first prompt, so it finds only a second one: the
    // menu has come round again.
    EXPECT_NE(std::string::npos, transcript.find("What number will it be?---->", first + 1));
    EXPECT_EQ(results, dir.read("FMC.DAT"));
  }
}

TEST(Run, SecondRunStartsFromNothing) {
  ScratchDir dir;
  writeFiles(dir, 40, 40, "FMC");
  // This call writes the same 40 market days again and only 20 for GHV, so that run is shorter
  // than the FMC run before it. Anything left over from days 21 to 40 of FMC would show.
  writeFiles(dir, 40, 20, "GHV", 60);
  RunOutcome alone;
  runTollan(alone, "2\nghv\n " + kRestOfTheRun);
  std::string ghvAlone = dir.read("GHV.DAT");
  ASSERT_FALSE(ghvAlone.empty());
  // The chart dialogue is answered by q and the listing question by N.
  RunOutcome twoRuns;
  runTollan(twoRuns, "2\nfmc\n  q\nN2\nghv\n " + kRestOfTheRun);
  EXPECT_EQ(ghvAlone, dir.read("GHV.DAT"));
  EXPECT_EQ(20, twoRuns.run->chart.recordCount);
  // The first run filled day 21 of the chart. A 0 there shows that the second run began with a
  // fresh state and did not just overwrite the days it reached.
  EXPECT_EQ(0.0f, twoRuns.run->chart.price[21]);
}

}  // namespace
}  // namespace predictor
