/*
 * Runs whole imports on generated CSV files and compares the written .ARM files, messages and
 * leftovers with what is expected. One day number i drives all the fixtures: the same dates,
 * closes and stock days feed both the CSV writers and the hand-made lines, so a match shows that
 * reading, ordering and formatting agree. The expected lines are built here with snprintf and not
 * with the import's own formatter. Paths are relative, so each test creates its ScratchDir before
 * it writes or imports anything. The last tests stop an import midway, by a kill or a directory in
 * the way, and check which set of files remains.
 */
#include "appender/import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "predictor/tollan_run.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"

namespace appender {
namespace {

using testing_support::ScratchDir;

// Day i of the fixtures: the 40 weekdays from 4 January to 26 February 1993.
int dateOf(int i) {
  // Counts days of the year from 4 to 59; above 31 they fall in February, so 36 becomes 5
  // February. Remainders 2 and 3 modulo 7 are the Saturdays and Sundays of 1993 (2 January was a
  // Saturday). That leaves 40 dates, so i must be 0 to 39; the index is not checked.
  static const std::vector<int> dates = [] {
    std::vector<int> days;
    for (int day = 4; day <= 59; ++day) {
      const int month = day > 31 ? 2 : 1;
      const int dom = day > 31 ? day - 31 : day;
      if (day % 7 != 2 && day % 7 != 3) days.push_back(19930000 + month * 100 + dom);
    }
    return days;
  }();
  return dates[static_cast<std::size_t>(i)];
}

std::string isoDate(int date) {
  // The form YYYY-MM-DD takes ten characters and the ending null. For 19930104 the divisions give
  // 1993, 1 and 4.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

// The closes move in quarters and eighths, which binary floating point holds exactly. Text, double
// and single precision therefore all give the same figure, and the expected lines need no
// tolerance. Day 1 has an index of 450 + 14 * 0.25 = 453.5.
double indexOf(int i) { return 450 + (i * 37 % 23) * 0.25; }
double armsOf(int i) { return 0.75 + (i * 11 % 9) * 0.125; }

struct Day {
  double open, high, low, close;
  // Counted in single shares, as the CSV gives them; the stock line holds hundreds.
  long shares;
};

// High lies above both open and close and Low below both, so no generated row is refused for its
// prices. Volumes are multiples of 100 and lose nothing when written in hundreds. Day 0 gives 20,
// 20.25, 19.875, 20 and 10000 shares.
Day stockDay(int i) {
  const double open = 20 + (i * 7 % 13) * 0.125;
  const double close = 20 + (i * 5 % 11) * 0.125;
  return {open, std::max(open, close) + 0.25, std::min(open, close) - 0.125, close,
          10000 + 100 * i};
}

// The ways in which the generated CSV files can differ. A default object gives the plainest form:
// oldest first, unquoted, LF line ends, no Adj Close.
struct CsvStyle {
  bool newestFirst = false;
  bool quoted = false;
  bool crlf = false;
  double adjFactor = 0;  // 0: no Adj Close column
  double priceScale = 1;
};

std::string lineEnd(const CsvStyle& style) { return style.crlf ? "\r\n" : "\n"; }

// Applied to the data fields only; the header line stays unquoted in every style.
std::string field(const std::string& text, const CsvStyle& style) {
  return style.quoted ? "\"" + text + "\"" : text;
}

// Six decimals are enough to write the fixture prices exactly, also when an eighth is halved, as
// in 10.0625.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// `missing` holds day numbers, not dates. The gaps are taken out before the order is reversed, so
// they mean the same days in both orders.
std::vector<int> dayOrder(int days, const std::vector<int>& missing, const CsvStyle& style) {
  std::vector<int> order;
  for (int i = 0; i < days; ++i) {
    if (std::find(missing.begin(), missing.end(), i) == missing.end()) order.push_back(i);
  }
  if (style.newestFirst) std::reverse(order.begin(), order.end());
  return order;
}

// The close comes in as a function, so the same writer makes the index file and the Arms file.
std::string closesCsv(int days, double (*close)(int), const CsvStyle& style = {},
                      const std::vector<int>& missing = {}) {
  std::string text = "Date,Close" + lineEnd(style);
  for (int i : dayOrder(days, missing, style)) {
    text +=
        field(isoDate(dateOf(i)), style) + "," + field(number(close(i)), style) + lineEnd(style);
  }
  return text;
}

std::string stockCsv(int days, const CsvStyle& style = {}, const std::vector<int>& missing = {}) {
  std::string text = "Date,Open,High,Low,Close";
  // The header and the rows below test the same condition; if they differed, the columns would
  // shift against their names.
  text += style.adjFactor > 0 ? ",Adj Close,Volume" : ",Volume";
  text += lineEnd(style);
  for (int i : dayOrder(days, missing, style)) {
    const Day d = stockDay(i);
    text += field(isoDate(dateOf(i)), style);
    for (double price : {d.open, d.high, d.low, d.close}) {
      text += "," + field(number(price * style.priceScale), style);
    }
    // The ratio of this field to Close is what the import multiplies the day's prices by, so the
    // factor 0.5 halves all four.
    if (style.adjFactor > 0) text += "," + field(number(d.close * style.adjFactor), style);
    text += "," + field(std::to_string(d.shares), style) + lineEnd(style);
  }
  return text;
}

// The files as a user would type them: the market list form, Dorvane's stock line.
std::string handMarketLine(int i) {
  // %g drops trailing zeros, as the list form does. Day 0 becomes "930104,450,.75" with the
  // century cut from the date by the remainder.
  char arms[16];
  std::snprintf(arms, sizeof arms, "%g", armsOf(i));
  // The list form writes no zero before the point.
  const std::string armsText = arms[0] == '0' ? arms + 1 : arms;
  char line[64];
  std::snprintf(line, sizeof line, "%d,%g,%s\r\n", dateOf(i) % 1000000, indexOf(i),
                armsText.c_str());
  return line;
}

std::string handStockLine(int i, double scale = 1) {
  // The line has 6 columns for the date, 10 for each of four prices and 10 for the volume: 56, or
  // 58 with CR LF. The explicit rounding matters for halved prices: day 2 opens at 20.125, half of
  // which is 10.0625. That must give 10.063, while printf alone would round the exact tie to the
  // even 10.062.
  const Day d = stockDay(i);
  // Dorvane's line rounds a half up at the third decimal.
  auto price = [scale](double value) { return std::floor(value * scale * 1000 + 0.5) / 1000; };
  char line[80];
  std::snprintf(line, sizeof line, "%6d   %7.3f   %7.3f   %7.3f   %7.3f   %7ld\r\n",
                dateOf(i) % 1000000, price(d.open), price(d.high), price(d.low), price(d.close),
                d.shares / 100);
  return line;
}

// Writes the two market files under the names that optionsFor refers to. A test that needs another
// version writes the file again afterwards.
void writeInputs(const ScratchDir& dir, int days) {
  dir.write("index.csv", closesCsv(days, indexOf));
  dir.write("arms.csv", closesCsv(days, armsOf));
}

// With the default of 500 days the fixtures, 40 days at most, are never cut; a test of the limit
// passes a smaller number.
ImportOptions optionsFor(std::vector<std::string> stocks, int days = kDefaultImportDays) {
  ImportOptions options;
  options.indexFile = "index.csv";
  options.armsFile = "arms.csv";
  options.stockFiles = std::move(stocks);
  options.days = days;
  return options;
}

std::string joinedErrors(const ImportOutcome& outcome) {
  std::string text;
  for (const std::string& error : outcome.errors) text += error + "\n";
  return text;
}

TEST(Import, FilesOfEveryStyleGiveTheLinesAUserWouldType) {
  struct Case {
    const char* name;
    CsvStyle style;
  };
  const Case cases[] = {
      {"oldest first", {}},
      {"newest first", {.newestFirst = true}},
      {"quoted", {.quoted = true}},
      {"CR LF", {.crlf = true}},
      {"all of them", {.newestFirst = true, .quoted = true, .crlf = true}},
  };
  // Built once for all the cases, because the style of the input must leave no trace in the
  // output.
  std::string market, stock;
  for (int i = 0; i < 25; ++i) {
    market += handMarketLine(i);
    stock += handStockLine(i);
  }
  for (const Case& c : cases) {
    // A fresh directory for each case: .ARM files of the case before would become backups and add
    // to the summary, which is compared in full.
    ScratchDir dir;
    dir.write("index.csv", closesCsv(25, indexOf, c.style));
    dir.write("arms.csv", closesCsv(25, armsOf, c.style));
    dir.write("fmc.csv", stockCsv(25, c.style));
    const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}));
    EXPECT_EQ(0, outcome.status) << c.name << "\n" << joinedErrors(outcome);
    EXPECT_EQ(market, dir.read("SPIN.ARM")) << c.name;
    EXPECT_EQ(stock, dir.read("FMC.ARM")) << c.name;
    EXPECT_EQ(
        "Days written: 25, 1993-01-04 to 1993-02-05 (all the days that every file has)\n"
        "Files written: SPIN.ARM and 1 stock file (FMC.ARM)\n"
        "Days dropped because a file lacked them: 0\n",
        outcome.summary)
        << c.name;
  }
}

TEST(Import, ARunOnImportedFilesMatchesARunOnHandWrittenOnes) {
  std::string handResult;
  {
    // The inner block ends the first directory before the second one is set up, so the result of
    // the hand-written files is carried out in a string.
    ScratchDir dir;
    std::string market, stock;
    for (int i = 0; i < 30; ++i) {
      market += handMarketLine(i);
      stock += handStockLine(i);
    }
    dir.write("SPIN.ARM", market);
    dir.write("FMC.ARM", stock);
    testing_support::InProcessRun run("FMC");
    ASSERT_EQ(0, run.status);
    handResult = dir.read("FMC.DAT");
  }
  ScratchDir dir;
  writeInputs(dir, 30);
  dir.write("FMC.csv", stockCsv(30, {.newestFirst = true, .quoted = true, .crlf = true}));
  ASSERT_EQ(0, runImport(optionsFor({"FMC.csv"})).status);
  testing_support::InProcessRun run("FMC");
  ASSERT_EQ(0, run.status);
  // Makes sure that there is a real result to compare; two empty files would be equal as well.
  EXPECT_EQ(12u, testing_support::crlfLines(handResult).size());
  EXPECT_EQ(handResult, dir.read("FMC.DAT"));
}

TEST(Import, PricesOfThousandsPredictTheChangesOfTheSameStockAtAThousandth) {
  ScratchDir dir;
  writeInputs(dir, 30);
  dir.write("s.csv", stockCsv(30));
  dir.write("k.csv", stockCsv(30, {.priceScale = 1000}));
  ASSERT_EQ(0, runImport(optionsFor({"s.csv", "k.csv"})).status);
  // At 20000 a price fills nine of its ten columns and leaves a single blank before it. The line
  // must stay 56 characters long, or the columns after it would shift.
  const std::vector<std::string> lines = testing_support::crlfLines(dir.read("K.ARM"));
  ASSERT_EQ(30u, lines.size());
  EXPECT_EQ("930104 20000.000 20250.000 19875.000 20000.000       100", lines[0]);
  for (const std::string& line : lines) EXPECT_EQ(56u, line.size()) << line;
  // Both stocks move by the same percentages, so the predicted changes must agree although the
  // prices differ by a factor of 1000. An empty text means that no difference was found.
  EXPECT_EQ("", testing_support::differentChanges(testing_support::runResult("S"),
                                                  testing_support::runResult("K")));
}

TEST(Import, AdjCloseScalesThePricesOfTheDay) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("half.csv", stockCsv(12, {.adjFactor = 0.5}));
  ASSERT_EQ(0, runImport(optionsFor({"half.csv"})).status);
  std::string expected;
  // The scale applies to the prices only; the volume of the hand-made line stays as it is, as in
  // the import.
  for (int i = 0; i < 12; ++i) expected += handStockLine(i, 0.5);
  EXPECT_EQ(expected, dir.read("HALF.ARM"));
}

TEST(Import, VolumeIsWrittenInHundredsOfSharesRounded) {
  ScratchDir dir;
  writeInputs(dir, 4);
  // The volumes sit at the edges of rounding to hundreds: 1.49 gives 1, 1.5 gives 2, 9999999.49
  // gives 9999999 and 999999999.49 gives 999999999, the largest figure accepted. One share more on
  // the last would round up to ten digits and be refused.
  dir.write("v.csv",
            "Date,Open,High,Low,Close,Volume\n"
            "1993-01-04,2,3,1,2.5,149\n"
            "1993-01-05,2,3,1,2.5,150\n"
            "1993-01-06,2,3,1,2.5,999999949\n"
            "1993-01-07,2,3,1,2.5,99999999949\n");
  ASSERT_EQ(0, runImport(optionsFor({"v.csv"})).status);
  const std::vector<std::string> lines = testing_support::crlfLines(dir.read("V.ARM"));
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("930104     2.000     3.000     1.000     2.500         1", lines[0]);
  // The date and the four prices take 6 + 4 * 10 = 46 columns, so the rest of the line is the
  // volume with its leading blanks.
  EXPECT_EQ("         2", lines[1].substr(46));
  EXPECT_EQ("   9999999", lines[2].substr(46));
  // Ten billion shares take the column but for one blank.
  EXPECT_EQ("930107     2.000     3.000     1.000     2.500 999999999", lines[3]);
}

TEST(Import, ADayMissingInOneFileIsDroppedFromAll) {
  ScratchDir dir;
  writeInputs(dir, 20);
  dir.write("a.csv", stockCsv(20));
  // Day 4 (8 January) is a gap inside the span and day 19 (29 January) is the newest day. The two
  // are reported differently, and 18 of the 20 days remain.
  dir.write("b.csv", stockCsv(20, {}, {4, 19}));
  const ImportOutcome outcome = runImport(optionsFor({"a.csv", "b.csv"}));
  ASSERT_EQ(0, outcome.status) << joinedErrors(outcome);
  const std::vector<std::string> market = testing_support::crlfLines(dir.read("SPIN.ARM"));
  ASSERT_EQ(18u, market.size());
  // With day 4 gone, day 5 moves up to position 4 in the file. The CR LF is added back because
  // crlfLines returns the lines without it.
  EXPECT_EQ(handMarketLine(3), market[3] + "\r\n");
  EXPECT_EQ(handMarketLine(5), market[4] + "\r\n");
  EXPECT_EQ(handMarketLine(18), market.back() + "\r\n");
  EXPECT_EQ(18u, testing_support::crlfLines(dir.read("A.ARM")).size());
  EXPECT_EQ(18u, testing_support::crlfLines(dir.read("B.ARM")).size());
  // The summary names both days. Standard error gets only those after the last written day, 28
  // January, and so only 29 January.
  EXPECT_NE(std::string::npos,
            outcome.summary.find("Days dropped because a file lacked them: 2 (1993-01-08 not in "
                                 "b.csv, 1993-01-29 not in b.csv)"))
      << outcome.summary;
  // The newest day, which a file still lacks, is named where a daily job sees it.
  EXPECT_EQ("b.csv has no row for 1993-01-29: that day is left out of every file\n",
            joinedErrors(outcome));
}

// The Arms index is a column of the market file only; a day it lacks is
// still dropped from the stock files too, so that they stay day for day.
TEST(Import, ADayMissingOnlyInTheArmsIndexIsDroppedFromAll) {
  ScratchDir dir;
  writeInputs(dir, 20);
  // Overwrites the complete Arms file from writeInputs with one that lacks day 4, 8 January.
  dir.write("arms.csv", closesCsv(20, armsOf, {}, {4}));
  dir.write("a.csv", stockCsv(20));
  const ImportOutcome outcome = runImport(optionsFor({"a.csv"}));
  ASSERT_EQ(0, outcome.status) << joinedErrors(outcome);
  const std::vector<std::string> market = testing_support::crlfLines(dir.read("SPIN.ARM"));
  const std::vector<std::string> stock = testing_support::crlfLines(dir.read("A.ARM"));
  ASSERT_EQ(19u, market.size());
  ASSERT_EQ(19u, stock.size());
  EXPECT_EQ(handMarketLine(3), market[3] + "\r\n");
  EXPECT_EQ(handMarketLine(5), market[4] + "\r\n");
  // The stock has a row for day 4, yet its file must skip from day 3 to day 5 just as the market
  // file does.
  EXPECT_EQ(handStockLine(3), stock[3] + "\r\n");
  EXPECT_EQ(handStockLine(5), stock[4] + "\r\n");
  EXPECT_NE(std::string::npos,
            outcome.summary.find(
                "Days dropped because a file lacked them: 1 (1993-01-08 not in arms.csv)"))
      << outcome.summary;
}

TEST(Import, TheLatestDaysAreWrittenOldestFirst) {
  ScratchDir dir;
  writeInputs(dir, 30);
  dir.write("fmc.csv", stockCsv(30, {.newestFirst = true}));
  // Of 30 days the last 10 are kept, day 20 (1 February) to day 29 (12 February). The input is
  // newest first, so taking the first rows read and keeping their order would fail.
  const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}, 10));
  ASSERT_EQ(0, outcome.status);
  std::string expected;
  for (int i = 20; i < 30; ++i) expected += handStockLine(i);
  EXPECT_EQ(expected, dir.read("FMC.ARM"));
  // The line end directly after the date shows that the remark on having all the days is absent:
  // the limit was reached.
  EXPECT_EQ(0u, outcome.summary.find("Days written: 10, 1993-02-01 to 1993-02-12\n"))
      << outcome.summary;
}

TEST(Import, ARowThatCannotBeReadRefusesTheWholeImport) {
  struct Case {
    std::string row;
    std::string problem;
  };
  // Some values look valid but fail once rounded: 99999.9996 becomes 100000.000, too wide for its
  // column, and 0.0004 becomes 0.000. The volume is one share above the largest that fits.
  const Case cases[] = {
      {"1993-01-06,2,3,1,2.5", "missing field Volume"},
      {"1993-01-06,2,100000,1,2.5,100",
       "High 100000 does not fit the stock line (99999.999 at most)"},
      {"1993-01-06,2,99999.9996,1,2.5,100",
       "High 99999.9996 does not fit the stock line (99999.999 at most)"},
      {"1993-01-06,2,3,0.0004,2.5,100", "Low 0.0004 does not fit the stock line (0.0005 at least)"},
      {"1993-01-06,2,3,1,2.5,99999999950",
       "Volume 99999999950 does not fit the stock line (99999999949 shares at most)"},
      {"1993-01-06,-2,3,1,2.5,100", "Open -2 is not a positive price"},
      {"1993-01-06,2,3,4,2.5,100", "High 3 is below Low 4"},
      {"1993-01-06,2,3,1,n/a,100", "Close 'n/a' is not a number"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeInputs(dir, 5);
    dir.write("SPIN.ARM", "old market\r\n");
    dir.write("S.ARM", "old stock\r\n");
    dir.write("s.csv",
              "Date,Open,High,Low,Close,Volume\n1993-01-04,2,3,1,2.5,100\n"
              "1993-01-05,2,3,1,2.5,100\n" +
                  c.row + "\n1993-01-07,2,3,1,2.5,100\n");
    const ImportOutcome outcome = runImport(optionsFor({"s.csv"}));
    EXPECT_EQ(1, outcome.status) << c.row;
    EXPECT_EQ("s.csv line 4: " + c.problem + "\nnothing was written\n", joinedErrors(outcome));
    EXPECT_EQ("", outcome.summary);
    EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM"));
    EXPECT_EQ("old stock\r\n", dir.read("S.ARM"));
    // Neither a backup nor a new file may exist, since the refusal comes before any output is
    // opened.
    EXPECT_FALSE(dir.exists("SPIN.ARM.bak"));
    EXPECT_FALSE(dir.exists("S.ARM.new"));

    // Skipped instead, the row's day goes from every file.
    ImportOptions skipping = optionsFor({"s.csv"});
    skipping.skipBadRows = true;
    const ImportOutcome skipped = runImport(skipping);
    EXPECT_EQ(0, skipped.status) << c.row;
    // The market files have five days. The skipped row takes away 6 January and s.csv has no row
    // for 8 January, so three are common to all files.
    EXPECT_EQ(3u, testing_support::crlfLines(dir.read("SPIN.ARM")).size()) << c.row;
    EXPECT_EQ(3u, testing_support::crlfLines(dir.read("S.ARM")).size()) << c.row;
    EXPECT_NE(std::string::npos,
              skipped.summary.find("s.csv: skipped 1 bad row, the first on line 4: " + c.problem))
        << skipped.summary;
  }
}

TEST(Import, EveryBadRowIsNamedUpToTenAFile) {
  ScratchDir dir;
  writeInputs(dir, 20);
  std::string csv = "Date,Open,High,Low,Close,Volume\n";
  for (int i = 0; i < 14; ++i) csv += isoDate(dateOf(i)) + ",2,3,1,0,100\n";
  dir.write("s.csv", csv);
  dir.write("index.csv", "Date,Close\n1993-01-04,abc\n");
  const ImportOutcome outcome = runImport(optionsFor({"s.csv"}));
  EXPECT_EQ(1, outcome.status);
  // One line for the index file, ten named rows of s.csv, one line that counts the other four, and
  // the closing line: 13. The index file comes first because the market sources precede the
  // stocks, whatever order the reading threads finish in.
  ASSERT_EQ(13u, outcome.errors.size()) << joinedErrors(outcome);
  EXPECT_EQ("index.csv line 2: Close 'abc' is not a number", outcome.errors[0]);
  EXPECT_EQ("s.csv line 2: Close 0 is not a positive price", outcome.errors[1]);
  EXPECT_EQ("s.csv line 11: Close 0 is not a positive price", outcome.errors[10]);
  EXPECT_EQ("s.csv: 4 more rows that cannot be read", outcome.errors[11]);
  EXPECT_EQ("nothing was written", outcome.errors[12]);
}

TEST(Import, FilesThatCannotBeUsedAndNamesThatGiveNoTicker) {
  struct Case {
    std::vector<std::string> stocks;
    int status;
    std::string errors;
  };
  // Status 2 is for names that are refused before any file is read, so those cases need no files
  // on the disk and lack the "nothing was written" line. Status 1 is for files that were tried.
  // "spin.csv" is refused because its output would be SPIN.ARM, the market file itself.
  const Case cases[] = {
      {{"missing.csv"},
       1,
       "missing.csv: cannot be read (No such file or directory)\nnothing was written\n"},
      {{"noheader.csv"},
       1,
       "noheader.csv: no header line naming the columns\nnothing was written\n"},
      {{"spin.csv"}, 2, "spin.csv: its name gives no ticker that a stock file can be named by\n"},
      {{"my stock.csv"},
       2,
       "my stock.csv: its name gives no ticker that a stock file can be named by\n"},
      {{".csv"}, 2, ".csv: its name gives no ticker that a stock file can be named by\n"},
      {{"fmc.csv", "sub/FMC.txt"}, 2, "sub/FMC.txt: the ticker FMC is fmc.csv's too\n"},
      {{"late.csv"}, 1, "no trading day is in every file; nothing was written\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeInputs(dir, 5);
    dir.write("noheader.csv", "");
    // A readable file whose only day, in 2001, is in neither market file, so the common days come
    // out empty.
    dir.write("late.csv", "Date,Open,High,Low,Close,Volume\n2001-01-02,2,3,1,2.5,100\n");
    const ImportOutcome outcome = runImport(optionsFor(c.stocks));
    EXPECT_EQ(c.status, outcome.status) << c.errors;
    EXPECT_EQ(c.errors, joinedErrors(outcome));
    EXPECT_FALSE(dir.exists("SPIN.ARM")) << c.errors;
  }
}

TEST(Import, TickersAreTheBaseNamesInCapitals) {
  EXPECT_EQ("FMC", tickerOfPriceFile("fmc.csv"));
  EXPECT_EQ("FMC", tickerOfPriceFile("data/FMC.CSV"));
  // Only the last extension is cut, so a ticker may itself contain a point.
  EXPECT_EQ("BRK.B", tickerOfPriceFile("/tmp/brk.b.csv"));
  EXPECT_EQ("GHV", tickerOfPriceFile("GHV"));
  EXPECT_EQ(std::nullopt, tickerOfPriceFile("SPIN.csv"));
  EXPECT_EQ(std::nullopt, tickerOfPriceFile("a b.csv"));
  // A path that ends in a slash has no base name, which leaves an empty ticker.
  EXPECT_EQ(std::nullopt, tickerOfPriceFile("data/"));
}

TEST(Import, OldFilesAreKeptBesideTheNewOnes) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("fmc.csv", stockCsv(12));
  dir.write("SPIN.ARM", "old market\r\n");
  dir.write("FMC.ARM", "old stock\r\n");
  dir.write("FMC.ARM.bak", "older stock\r\n");
  const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}));
  ASSERT_EQ(0, outcome.status);
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM.bak"));
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM.bak"));
  // 58 characters are one stock line of 56 columns with its CR LF.
  EXPECT_EQ(handStockLine(0), dir.read("FMC.ARM").substr(0, 58));
  EXPECT_FALSE(dir.exists("FMC.ARM.new"));
  EXPECT_NE(std::string::npos, outcome.summary.find("; the old files are kept as NAME.ARM.bak"));
  // Both .ARM files of the directory belong to this import, so there is no other stock file to
  // name.
  EXPECT_EQ(std::string::npos, outcome.summary.find("Not imported"));
}

TEST(Import, StockFilesLeftAsTheyWereAreNamed) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("fmc.csv", stockCsv(12));
  // These two have no CSV among the inputs. Up to five such files are listed by name; beyond that
  // only their number is given.
  dir.write("CC.ARM", "old\r\n");
  dir.write("HD.ARM", "old\r\n");
  const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}));
  ASSERT_EQ(0, outcome.status);
  EXPECT_NE(std::string::npos,
            outcome.summary.find("Not imported, so not on the new days of SPIN.ARM: CC.ARM, "
                                 "HD.ARM (see dorvane --check)\n"))
      << outcome.summary;
  EXPECT_EQ("old\r\n", dir.read("CC.ARM"));
}

TEST(Import, KilledBeforeTheRenamesItLeavesTheOldFilesAsTheyWere) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("fmc.csv", stockCsv(12));
  dir.write("SPIN.ARM", "old market\r\n");
  dir.write("FMC.ARM", "old stock\r\n");
  // Flushed before the fork so that the child holds no copy of output still waiting to be printed.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ImportOptions options = optionsFor({"fmc.csv"});
    // The hook runs when all new files are finished but before replaceFileSet is entered, so at
    // the kill neither a journal nor a backup exists.
    options.beforeReplace = [] { ::kill(::getpid(), SIGKILL); };
    runImport(options);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended without reaching its renames";
  // Tells the intended kill from a crash of the child, which would also count as ended by a
  // signal.
  EXPECT_EQ(SIGKILL, WTERMSIG(status));
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM"));
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM"));
  EXPECT_FALSE(dir.exists("SPIN.ARM.bak"));
  EXPECT_FALSE(dir.exists("FMC.ARM.bak"));
  // The new files were complete beside the old ones.
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += handStockLine(i);
  EXPECT_EQ(expected, dir.read("FMC.ARM.new"));

  // The next import starts afresh over what the killed one left.
  ASSERT_EQ(0, runImport(optionsFor({"fmc.csv"})).status);
  EXPECT_EQ(expected, dir.read("FMC.ARM"));
  // The backup is the file from before the killed run: the abandoned .new never became a version
  // of its own.
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM.bak"));
  EXPECT_FALSE(dir.exists("FMC.ARM.new"));
}

TEST(Import, MarketClosesThatASingleFigureCannotHoldAreRefused) {
  struct Case {
    std::string close;
    std::string problem;
  };
  // All three are positive numbers that a double holds, so only the check for the market file's
  // single precision refuses them. The first two exceed its largest value, and the third is below
  // its smallest normal one.
  const Case cases[] = {
      {"3.5e38", "Close 3.5e+38 does not fit SPIN.ARM (3.4E+38 at most)"},
      {"1e300", "Close 1e+300 does not fit SPIN.ARM (3.4E+38 at most)"},
      {"1e-39", "Close 1e-39 does not fit SPIN.ARM (1.2E-38 at least)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeInputs(dir, 3);
    dir.write("fmc.csv", stockCsv(3));
    dir.write("arms.csv", "Date,Close\n1993-01-04,1\n1993-01-05," + c.close + "\n1993-01-06,1\n");
    const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}));
    EXPECT_EQ(1, outcome.status) << c.close;
    EXPECT_EQ("arms.csv line 3: " + c.problem + "\nnothing was written\n", joinedErrors(outcome));
    EXPECT_FALSE(dir.exists("SPIN.ARM")) << c.close;
  }
}

TEST(Import, AKillDuringTheRenamesIsCompletedByTheNextImport) {
  // Step 0 is the written journal, steps 1 and 2 the first renames of a set of three files. In all
  // three cases the next run has to finish the rest.
  for (std::size_t killedAt : {0, 1, 2}) {
    ScratchDir dir;
    writeInputs(dir, 20);
    dir.write("fmc.csv", stockCsv(20));
    dir.write("ghv.csv", stockCsv(20));
    dir.write("SPIN.ARM", "old market\r\n");
    dir.write("FMC.ARM", "old stock\r\n");
    dir.write("GHV.ARM", "old stock\r\n");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The killed import writes 12 days and the later one 10, so the number of lines tells which
      // run a file comes from.
      ImportOptions options = optionsFor({"fmc.csv", "ghv.csv"}, 12);
      options.replaceStep = [killedAt](std::size_t step) {
        if (step == killedAt) ::kill(::getpid(), SIGKILL);
      };
      runImport(options);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended without being killed";

    // The next import first makes the killed one's set whole, then writes its own.
    const ImportOutcome outcome = runImport(optionsFor({"fmc.csv"}, 10));
    ASSERT_EQ(0, outcome.status) << joinedErrors(outcome);
    // The note on the recovery precedes the import's own lines, because the old set is completed
    // before any input is read.
    EXPECT_EQ(0u, outcome.summary.find("An interrupted replacement was completed: SPIN.ARM, "
                                       "FMC.ARM, GHV.ARM are new\nDays written: 10"))
        << outcome.summary;
    // GHV.ARM is not part of the second import, so its 12 lines can only come from the completed
    // replacement. FMC.ARM went through both: it has 10 lines now and its backup the 12 of the
    // killed run, while GHV.ARM.bak still holds the text from before both.
    EXPECT_EQ(12u, testing_support::crlfLines(dir.read("GHV.ARM")).size()) << killedAt;
    EXPECT_EQ(10u, testing_support::crlfLines(dir.read("FMC.ARM")).size()) << killedAt;
    EXPECT_EQ(12u, testing_support::crlfLines(dir.read("FMC.ARM.bak")).size()) << killedAt;
    EXPECT_EQ("old stock\r\n", dir.read("GHV.ARM.bak")) << killedAt;
    EXPECT_FALSE(dir.exists("DORVANE.JNL"));
    EXPECT_FALSE(dir.exists("GHV.ARM.new"));
  }
}

TEST(Import, ARenameThatFailsLeavesTheWholeOldSet) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("fmc.csv", stockCsv(12));
  dir.write("ghv.csv", stockCsv(12));
  dir.write("SPIN.ARM", "old market\r\n");
  dir.write("FMC.ARM", "old stock\r\n");
  dir.write("GHV.ARM", "old stock\r\n");
  ImportOptions options = optionsFor({"fmc.csv", "ghv.csv"});
  // Once SPIN.ARM and FMC.ARM are new, GHV.ARM turns into a directory.
  options.replaceStep = [&dir](std::size_t step) {
    // Step 2 follows the second rename, so two files are already new and must both be put back
    // when the third fails.
    if (step != 2) return;
    std::filesystem::remove(dir.path() / "GHV.ARM");
    std::filesystem::create_directories(dir.path() / "GHV.ARM" / "inside");
  };
  const ImportOutcome outcome = runImport(options);
  EXPECT_EQ(1, outcome.status);
  // The lines on days and files are added only after the replacement has succeeded, so a failed
  // one leaves the summary empty.
  EXPECT_EQ("", outcome.summary);
  ASSERT_EQ(1u, outcome.errors.size()) << joinedErrors(outcome);
  EXPECT_TRUE(outcome.errors[0].ends_with("; every file of the set is as it was"));
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM"));
  // GHV.ARM is left out of these checks because the callback replaced it by a directory.
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM"));
  EXPECT_FALSE(dir.exists("DORVANE.JNL"));
  EXPECT_FALSE(dir.exists("FMC.ARM.new"));
  EXPECT_FALSE(dir.exists("GHV.ARM.new"));
}

TEST(Import, AFileThatCannotBeWrittenReplacesNothing) {
  ScratchDir dir;
  writeInputs(dir, 12);
  dir.write("a.csv", stockCsv(12));
  dir.write("b.csv", stockCsv(12));
  dir.write("A.ARM", "old a\r\n");
  // A directory where B's new file would go cannot be replaced by a file.
  std::filesystem::create_directory(dir.path() / "B.ARM.new");
  // The entry inside keeps the directory from being removed as an empty one would be, so the name
  // stays blocked when the import tries to write there.
  std::filesystem::create_directory(dir.path() / "B.ARM.new" / "inside");
  const ImportOutcome outcome = runImport(optionsFor({"a.csv", "b.csv"}));
  EXPECT_EQ(1, outcome.status);
  ASSERT_EQ(1u, outcome.errors.size());
  // The message names the new file and not B.ARM, because the failure comes while writing, before
  // any replacement.
  EXPECT_EQ(0u, outcome.errors[0].find("B.ARM.new: ")) << outcome.errors[0];
  EXPECT_NE(std::string::npos, outcome.errors[0].find("; nothing was replaced"));
  EXPECT_EQ("old a\r\n", dir.read("A.ARM"));
  EXPECT_FALSE(dir.exists("SPIN.ARM"));
  // The market file and A's file could be written, but one failure discards the new files of the
  // whole set.
  EXPECT_FALSE(dir.exists("SPIN.ARM.new"));
  EXPECT_FALSE(dir.exists("A.ARM.new"));
}

}  // namespace
}  // namespace appender
