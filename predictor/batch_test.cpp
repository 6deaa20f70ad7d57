/*
 * Checks runBatch and the table, CSV and ranking made from its results against files in scratch
 * folders. Most tests write a market file SPIN.ARM and stock files, run a batch over the tickers
 * and compare the results and the files left behind; the reference for the figures and bytes is an
 * in-process interactive run of the same ticker. Neither helpers nor batch calls are given a path,
 * so the tests rely on a live ScratchDir being the current folder. With these fixtures a run of n
 * days writes n - 18 result lines, which is where the line counts come from.
 */
#include "predictor/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "platform/machine.h"
#include "predictor/tollan_run.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/fixture_days.h"
#include "tests/support/scratch_dir.h"

namespace predictor {
namespace {

using testing_support::ScratchDir;

const std::filesystem::path kSample = std::filesystem::path(SOURCE_DIR) / "data/sample";

// Copies the .ARM files alone, so that a .DAT file found in the scratch folder after a run was
// written by that run and did not come from the sample.
void copySample(const ScratchDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(kSample)) {
    if (entry.path().extension() == ".ARM") testing_support::copyFileInto(dir, entry.path());
  }
}

// The index i counts from 0 while messages count days from 1: day 25 is i = 24, dated 930125. The
// market line and the stock line of one index have to carry the same date, or a run stops there
// with a date sequence error.
double dateOf(int i) { return testing_support::fixtureDate(i); }
std::string marketLine(int i) { return testing_support::fixtureMarketLine(i); }
std::string stockLine(int i, double date) { return testing_support::fixtureStockLine(i, 20, date); }

void writeMarket(const ScratchDir& dir, int days) {
  std::string text;
  for (int i = 0; i < days; ++i) text += marketLine(i);
  dir.write("SPIN.ARM", text);
}

// A stock file of `days` days; from day `wrongDay` on (1-based) the dates are a day late.
void writeStock(const ScratchDir& dir, const std::string& ticker, int days, int wrongDay = 0) {
  std::string text;
  for (int i = 0; i < days; ++i) {
    // With wrongDay 25 the first changed line is i = 24, whose date becomes 930126 against the
    // market's 930125. All later days stay one off as well. The default 0 leaves every date as it
    // is.
    const bool wrong = wrongDay > 0 && i + 1 >= wrongDay;
    text += stockLine(i, dateOf(i) + (wrong ? 1 : 0));
  }
  dir.write(ticker + ".ARM", text);
}

// Splits at commas without any quoting. An empty field between two commas is kept, but an empty
// one after the last comma is lost, because getline then finds nothing to read: "a,,b" gives three
// fields and "a,b," gives two. A count of the fields therefore holds only for a line whose last
// field is filled.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// What an interactive run of the ticker writes, in a directory of its own.
struct InteractiveOutputs {
  // The bytes of TICKER.DAT, V6C9.DAT and V2C9.DAT, copied out because the folder they were
  // written in belongs to the run's own scope.
  std::string result, v6, v2;
  std::string averageP, averageRatio;  // the summary's figures as printed, without blanks
};

// Takes the screen that shows the label in the given row and returns what follows it. The cut is
// by the label's length from the start of the row, so the label has to begin in the first column.
// Without such a screen the returned text names the row; it equals no figure, so the comparison
// made with it fails and tells where to look.
std::string figureAfter(const testing_support::InProcessRun& run, int row,
                        const std::string& label) {
  const auto* shot = run.snapshotWith(row, label);
  if (shot == nullptr) return "(no summary row " + std::to_string(row) + ")";
  std::string text = shot->text.rowText(row).substr(label.size());
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// FMC with the prices of its first nine days 0: a run of it leaves out the trims of days 10 to
// 18, which stand last in the windows before any trim could limit them.
void writeZeroDay(const ScratchDir& dir) {
  // FMC.ARM must already be in the folder, so copySample comes first.
  std::vector<std::string> lines = testing_support::crlfLines(dir.read("FMC.ARM"));
  for (std::size_t day = 0; day < 9; ++day) {
    // The first six characters and all from offset 46 on stay. The 40 between them are four fields
    // of ten characters, replaced by four zeros of the same width, so that the line keeps its
    // length and its columns.
    lines[day] = lines[day].substr(0, 6) + "     0.000     0.000     0.000     0.000" +
                 lines[day].substr(46);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  dir.write("ZERO.ARM", text);
}

// Each call gets a fresh folder holding the sample and ZERO.ARM, so any of these tickers can be
// asked for and no earlier run's files can be mistaken for this one's. The checks in here are
// EXPECT, since ASSERT returns without a value and would not compile in a function that returns
// one.
InteractiveOutputs interactiveRun(const std::string& ticker) {
  ScratchDir dir;
  copySample(dir);
  writeZeroDay(dir);
  testing_support::InProcessRun run(ticker);
  EXPECT_EQ(0, run.status);
  InteractiveOutputs out{dir.read(ticker + ".DAT"), dir.read("V6C9.DAT"), dir.read("V2C9.DAT"), "",
                         ""};
  // The summary's label contains the number of sets, which is the number of result lines. It is
  // counted from the file first, so that the label can be looked up as a whole; a summary with
  // another count would not be found.
  const std::string sets = std::to_string(testing_support::crlfLines(out.result).size());
  out.averageP = figureAfter(run, 3, "Average p for " + sets + " sets with 9 cases in each set=");
  out.averageRatio =
      figureAfter(run, 4, "Average (Absolute %Diff.)/(% std. error of the estimate)=");
  return out;
}

// The dumps have one name for all tickers, so with two threads either run could finish last. The
// test demands the dumps of the last ticker in the list, FMC, whatever the number of threads.
TEST(Batch, ResultAndDumpFilesAreTheInteractiveRunsBytes) {
  // CC carries dividends and a split; FMC is run last, so its dumps stay.
  const InteractiveOutputs cc = interactiveRun("CC");
  const InteractiveOutputs fmc = interactiveRun("FMC");
  // Two empty files would compare equal, so the reference must hold something before the
  // comparisons mean anything.
  ASSERT_FALSE(fmc.result.empty());
  for (unsigned threads : {1u, 2u}) {
    ScratchDir dir;
    copySample(dir);
    const std::vector<BatchResult> results = runBatch({"CC", "FMC"}, threads);
    ASSERT_EQ(2u, results.size());
    EXPECT_TRUE(results[0].ran()) << results[0].error;
    EXPECT_TRUE(results[1].ran()) << results[1].error;
    EXPECT_EQ(cc.result, dir.read("CC.DAT")) << threads;
    EXPECT_EQ(fmc.result, dir.read("FMC.DAT")) << threads;
    EXPECT_EQ(fmc.v6, dir.read("V6C9.DAT")) << threads;
    EXPECT_EQ(fmc.v2, dir.read("V2C9.DAT")) << threads;
  }
}

// The runs of a batch share the market's trimmed windows that the first learnt; a run whose
// windows are not those of the first on a day, here where one of them left out the trims of days
// 10 to 18, trims its own, and every result is the interactive run's.
TEST(Batch, RunsThatTrimOnOtherDaysThanTheFirstGiveTheInteractiveRunsBytes) {
  const InteractiveOutputs zero = interactiveRun("ZERO");
  const InteractiveOutputs fmc = interactiveRun("FMC");
  const InteractiveOutputs cc = interactiveRun("CC");
  // If the zeroed days changed nothing in the result, ZERO would trim like FMC and the test would
  // pass without reaching the case it is for.
  ASSERT_NE(zero.result, fmc.result);
  // ZERO runs once as the first ticker and once after CC, so the differing windows are tried both
  // as the ones listed first and as the ones that follow. FMC is in the first list only, hence the
  // check on the size below.
  for (const std::vector<std::string>& tickers :
       {std::vector<std::string>{"ZERO", "FMC", "CC"}, std::vector<std::string>{"CC", "ZERO"}}) {
    ScratchDir dir;
    copySample(dir);
    writeZeroDay(dir);
    const std::vector<BatchResult> results = runBatch(tickers, 2);
    for (const BatchResult& result : results) EXPECT_TRUE(result.ran()) << result.error;
    EXPECT_EQ(zero.result, dir.read("ZERO.DAT")) << tickers[0];
    EXPECT_EQ(cc.result, dir.read("CC.DAT")) << tickers[0];
    if (tickers.size() == 3) {
      EXPECT_EQ(fmc.result, dir.read("FMC.DAT"));
    }
  }
}

// CC's dividends put its model on a corrected scale, a tenth above its
// prices at the end; FMC has none, so that there both scales agree.
TEST(Batch, TableFiguresAreTheSummarysAndTheLastResultLines) {
  struct Case {
    const char* ticker;
    double lastAverage;  // of the last record of the stock file, as read
  };
  // The price of a day is the mean of four prices in its record: for FMC 198.875 / 4 = 49.71875,
  // for CC 134.25 / 4 = 33.5625.
  const Case cases[] = {{"FMC", (49.875 + 50 + 49.375 + 49.625) / 4},
                        {"CC", (33.5 + 34.125 + 33.25 + 33.375) / 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    const InteractiveOutputs interactive = interactiveRun(c.ticker);
    ScratchDir dir;
    copySample(dir);
    const std::vector<BatchResult> results = runBatch({c.ticker});
    ASSERT_EQ(1u, results.size());
    const std::string csv = batchCsv(rankedResults(results));
    const std::vector<std::string> rows = [&] {
      std::vector<std::string> lines;
      std::stringstream in(csv);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(
        "ticker,last_date,last_price,next_price,change_pct,p_last,avg_p,avg_ratio,days,hits_pct,"
        "error_pct,error_vs_no_change",
        rows[0]);
    const std::vector<std::string> row = fieldsOf(rows[1]);
    ASSERT_EQ(12u, row.size());
    // The fields are compared as text, so the CSV has to print a figure with the same digits and
    // in the same form as the result file does, not just with a close value.
    const std::vector<std::string> resultLines = testing_support::crlfLines(interactive.result);
    const std::vector<std::string> last = fieldsOf(resultLines.back());
    ASSERT_EQ(6u, last.size());
    EXPECT_EQ(c.ticker, row[0]);
    EXPECT_EQ(last[1], row[1]);  // SP.yymmdd
    EXPECT_EQ(last[2], row[2]);  // Price
    EXPECT_EQ(last[3], row[4]);  // Per.diff
    EXPECT_EQ(last[4], row[5]);  // Los
    EXPECT_EQ(interactive.averageP, row[6]);
    EXPECT_EQ(interactive.averageRatio, row[7]);
    EXPECT_EQ(last[0], row[8]);  // N of the last day
    EXPECT_EQ(resultLines.size(), static_cast<std::size_t>(results[0].ratedSets));
    // The next price is the last price as read, not as corrected, moved by the
    // predicted change.
    const double price = std::stod(last[2]);
    EXPECT_NEAR(c.lastAverage, price, 1e-6);
    EXPECT_NEAR(c.lastAverage * (1 + std::stod(last[3]) / 100), std::stod(row[3]), price * 1e-6);

    // The score, worked out here from the result file's own lines: N, Price, Per.diff.
    int days = 0, hits = 0;
    double error = 0, noChange = 0;
    // Each line's predicted change is held against the price of the line after it. The last line
    // has no successor, so n lines give n - 1 scored days.
    for (std::size_t i = 0; i + 1 < resultLines.size(); ++i) {
      const std::vector<std::string> day = fieldsOf(resultLines[i]);
      const std::vector<std::string> next = fieldsOf(resultLines[i + 1]);
      // Only lines with consecutive N form a pair. The assertion after the loop then demands that
      // the sample has no gap, so that no pair was left out.
      if (std::stoi(next[0]) != std::stoi(day[0]) + 1) continue;
      const double p = std::stod(day[2]), change = std::stod(day[3]), actual = std::stod(next[2]);
      ++days;
      // A predicted change of 0 is no hit, and neither is an unchanged price, whatever was
      // predicted.
      if ((change > 0 && actual > p) || (change < 0 && actual < p)) ++hits;
      error += std::fabs(p * (1 + change / 100) - actual) / actual * 100;
      noChange += std::fabs(p - actual) / actual * 100;
    }
    ASSERT_EQ(resultLines.size() - 1, static_cast<std::size_t>(days));
    EXPECT_NEAR(100.0 * hits / days, std::stod(row[9]), 1e-4);
    EXPECT_NEAR(error / days, std::stod(row[10]), 1e-5);
    // Both sums cover the same days, so the ratio of the sums equals the ratio of the means. Below
    // 1 the prediction was closer than assuming no change.
    EXPECT_NEAR(error / noChange, std::stod(row[11]), 1e-5);
  }
}

// One batch mixes a good ticker with seven that fail in different ways, over a market of 30 days.
// The results must come back in the order of the request although three threads share the work.
TEST(Batch, FailingTickersGetTheirErrorAndTheOthersStillRun) {
  ScratchDir dir;
  writeMarket(dir, 30);
  writeStock(dir, "GOOD", 30);
  writeStock(dir, "LATE", 30, 25);
  writeStock(dir, "SHORT", 29);
  writeStock(dir, "TINY", 5);
  writeStock(dir, "V2C9", 30);
  writeStock(dir, "LONG", 35);
  const std::vector<BatchResult> results =
      runBatch({"GOOD", "MISSING", "LATE", "SHORT", "TINY", "BAD/NAME", "V2C9", "LONG"}, 3);
  ASSERT_EQ(8u, results.size());
  struct Case {
    std::string ticker;
    std::string error;
  };
  const Case cases[] = {
      {"GOOD", ""},
      {"MISSING", "File not found when opening MISSING.ARM"},
      {"LATE", "DATE SEQUENCE ERROR at day 25: LATE.ARM has 930126, SPIN.ARM 930125"},
      {"SHORT", "SHORT.ARM ends at day 29, SPIN.ARM has more records"},
      {"TINY", "TINY.ARM has 5 records: a run needs at least 10 days"},
      {"BAD/NAME", "Bad file name when opening BAD/NAME.ARM"},
      {"V2C9", "V2C9.DAT is the name of a dump file: not run"},
      {"LONG", "SPIN.ARM ends at day 30, LONG.ARM has more records"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].ticker, results[i].ticker);
    EXPECT_EQ(cases[i].error, results[i].error) << cases[i].ticker;
    // No day count is passed to this batch, so a wrong length counts as a failure here. With a
    // required count the same file would be marked as skipped, which the command does not count
    // against its exit status.
    EXPECT_FALSE(results[i].skipped) << cases[i].ticker;
  }
  EXPECT_EQ(30, results[0].days);
  // 30 days less the 18 before the first rated one. In the same way LATE, stopped at day 25, keeps
  // 24 - 18 = 6 lines and SHORT keeps 29 - 18 = 11.
  EXPECT_EQ(12, results[0].ratedSets);
  // The lines before the stop stay, as in the interactive run.
  EXPECT_EQ(6u, testing_support::crlfLines(dir.read("LATE.DAT")).size());
  EXPECT_EQ(11u, testing_support::crlfLines(dir.read("SHORT.DAT")).size());
  // V2C9.DAT is GOOD's dump of nine pairs, not V2C9's result lines overwritten by it.
  const std::vector<std::string> pairs = testing_support::crlfLines(dir.read("V2C9.DAT"));
  ASSERT_FALSE(pairs.empty());
  // A dump line of two numbers has one comma, where a result line of six fields has five, so this
  // tells whose file it is.
  EXPECT_EQ(1, std::count(pairs[0].begin(), pairs[0].end(), ','));
  EXPECT_EQ(9u, testing_support::crlfLines(dir.read("V2C9.DAT")).size());
  // Only the run that reached its normal end leaves dumps.
  EXPECT_EQ(9u, testing_support::crlfLines(dir.read("V6C9.DAT")).size());
  const std::vector<BatchResult> ranked = rankedResults(results);
  ASSERT_EQ(1u, ranked.size());
  EXPECT_EQ("GOOD", ranked[0].ticker);
}

// The market file is missing, so FMC cannot run although its own file is there. Its old result
// must survive, which means that the result file may be opened for writing only after the inputs
// were opened. NONE reports its own missing file rather than the market's.
TEST(Batch, NoFileIsWrittenBeforeEveryInputIsThere) {
  ScratchDir dir;
  writeStock(dir, "FMC", 20);
  dir.write("FMC.DAT", "keep\r\n");
  const std::vector<BatchResult> results = runBatch({"FMC", "NONE"});
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ("File not found when opening SPIN.ARM", results[0].error);
  EXPECT_EQ("File not found when opening NONE.ARM", results[1].error);
  EXPECT_EQ("keep\r\n", dir.read("FMC.DAT"));
  EXPECT_FALSE(dir.exists("NONE.DAT"));
}

// A file a batch writes that is an input under another name: what it is
// linked to, how, and what the batch then says.
struct LinkCase {
  const char* output;
  const char* input;
  bool hard;
  const char* error;
};

// A result file that is an input stops only the ticker it belongs to, here FMC. A dump file that
// is an input stops the whole batch, as each ticker gets the same error. An input counts even when
// its ticker is not in the batch, as with GHV.
const LinkCase kLinkCases[] = {
    {"FMC.DAT", "SPIN.ARM", false, "FMC.DAT is the same file as SPIN.ARM: not run"},
    {"FMC.DAT", "SPIN.ARM", true, "FMC.DAT is the same file as SPIN.ARM: not run"},
    {"FMC.DAT", "FMC.ARM", true, "FMC.DAT is the same file as FMC.ARM: not run"},
    {"FMC.DAT", "GHV.ARM", false, "FMC.DAT is the same file as GHV.ARM: not run"},
    {"FMC.DAT", "GHV.ARM", true, "FMC.DAT is the same file as GHV.ARM: not run"},
    {"V6C9.DAT", "SPIN.ARM", false, "V6C9.DAT is the same file as SPIN.ARM: not run"},
    {"V6C9.DAT", "GHV.ARM", true, "V6C9.DAT is the same file as GHV.ARM: not run"},
    {"V2C9.DAT", "SPIN.ARM", true, "V2C9.DAT is the same file as SPIN.ARM: not run"},
    {"V2C9.DAT", "FMC.ARM", false, "V2C9.DAT is the same file as FMC.ARM: not run"},
};

TEST(Batch, FilesThatAreInputsUnderAnotherNameAreNotWritten) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(std::string(c.output) + (c.hard ? " hard" : " symbolic") + " link to " + c.input);
    ScratchDir dir;
    writeMarket(dir, 20);
    writeStock(dir, "FMC", 20);
    writeStock(dir, "CC", 20);
    // GHV is no ticker of this batch, and its file is no stock file of the market's length.
    dir.write("GHV.ARM", "old stock\r\n");
    // The two kinds need separate cases: a symbolic link leads to its target by name, while a hard
    // link is an equal second name and can be recognised only by the identity of the file.
    if (c.hard) {
      std::filesystem::create_hard_link(c.input, c.output);
    } else {
      std::filesystem::create_symlink(c.input, c.output);
    }
    // Read before the batch starts, so that anything written through the link shows up as a
    // difference afterwards.
    const std::string inputs[] = {dir.read("SPIN.ARM"), dir.read("FMC.ARM"), dir.read("GHV.ARM")};
    const bool dump = std::string(c.output) != "FMC.DAT";
    // dumpRefusal looks at the dump files alone. For a linked FMC.DAT it returns an empty text,
    // and the refusal comes from the batch itself.
    EXPECT_EQ(dump ? c.error : "", dumpRefusal());
    const std::vector<BatchResult> results = runBatch({"CC", "FMC"}, 2);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(dump ? c.error : "", results[0].error);
    EXPECT_EQ(c.error, results[1].error);
    EXPECT_EQ(inputs[0], dir.read("SPIN.ARM"));
    EXPECT_EQ(inputs[1], dir.read("FMC.ARM"));
    EXPECT_EQ(inputs[2], dir.read("GHV.ARM"));
    // CC has no link of its own. It runs when only FMC.DAT is linked, and does not start when a
    // dump is.
    EXPECT_EQ(!dump, dir.exists("CC.DAT"));
  }
}

TEST(Batch, AnInterruptStartsNoFurtherRunAndWritesNoDump) {
  ScratchDir dir;
  writeMarket(dir, 20);
  writeStock(dir, "FMC", 20);
  dir.write("FMC.DAT", "keep\r\n");
  // The flag is global to the process and is set before the batch, as if the signal had come
  // before the first run. It is cleared before the first ASSERT, which could otherwise leave the
  // test early and interrupt the batches of later tests.
  platform::interruptSignal = 1;
  const std::vector<BatchResult> results = runBatch({"FMC"}, 1, 20);
  platform::interruptSignal = 0;
  ASSERT_EQ(1u, results.size());
  EXPECT_TRUE(results[0].interrupted);
  EXPECT_EQ("not run: the batch was interrupted", results[0].error);
  EXPECT_EQ("keep\r\n", dir.read("FMC.DAT"));
  EXPECT_FALSE(dir.exists("V6C9.DAT"));
}

// Four threads compete, yet the first ticker in the list gets the shared file and the later ones
// are refused. BB is caught through a hard link, CC through a symbolic one, and DD because its
// result file is the dump file that AA's run writes.
TEST(Batch, ResultFilesThatAreOneFileAreWrittenByOneRunOnly) {
  ScratchDir dir;
  writeMarket(dir, 20);
  for (const char* ticker : {"AA", "BB", "CC", "DD"}) writeStock(dir, ticker, 20);
  dir.write("AA.DAT", "");
  std::filesystem::create_hard_link("AA.DAT", "BB.DAT");
  std::filesystem::create_symlink("AA.DAT", "CC.DAT");
  dir.write("V6C9.DAT", "");
  std::filesystem::create_hard_link("V6C9.DAT", "DD.DAT");
  const std::vector<BatchResult> results = runBatch({"AA", "BB", "CC", "DD"}, 4);
  ASSERT_EQ(4u, results.size());
  EXPECT_EQ("", results[0].error);
  EXPECT_EQ("BB.DAT is the same file as AA.DAT: not run", results[1].error);
  EXPECT_EQ("CC.DAT is the same file as AA.DAT: not run", results[2].error);
  EXPECT_EQ("DD.DAT is the same file as V6C9.DAT: not run", results[3].error);
  // AA's lines alone, and the dumps of AA's run.
  EXPECT_EQ(2u, testing_support::crlfLines(dir.read("AA.DAT")).size());
  EXPECT_EQ(9u, testing_support::crlfLines(dir.read("V6C9.DAT")).size());
}

// The market and the stock have 563 days each, so they agree and only the limit of 560 stands in
// the way. The date in the message is that of day 560, index 559. The run counts as failed and
// leaves no dump.
TEST(Batch, MoreThanTheDaysARunReadsIsAnError) {
  ScratchDir dir;
  writeMarket(dir, kMaxDays + 3);
  writeStock(dir, "LONG", kMaxDays + 3);
  const std::vector<BatchResult> results = runBatch({"LONG"});
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ("the files have more than 560 days; a run reads the first 560, up to " +
                common::listForm(dateOf(kMaxDays - 1)),
            results[0].error);
  EXPECT_EQ(kMaxDays, results[0].days);
  EXPECT_FALSE(dir.exists("V6C9.DAT"));
}

// The second mention is dropped rather than reported: one result comes back, and ONE.DAT holds the
// 25 - 18 = 7 lines of a single run.
TEST(Batch, ATickerNamedTwiceRunsOnce) {
  ScratchDir dir;
  writeMarket(dir, 25);
  writeStock(dir, "ONE", 25);
  const std::vector<BatchResult> results = runBatch({"ONE", "ONE"}, 2);
  ASSERT_EQ(1u, results.size());
  EXPECT_TRUE(results[0].ran());
  EXPECT_EQ(7u, testing_support::crlfLines(dir.read("ONE.DAT")).size());
}

TEST(Batch, RequiredDaysSkipFilesOfAnotherLength) {
  ScratchDir dir;
  writeMarket(dir, 25);
  writeStock(dir, "SAME", 25);
  writeStock(dir, "LESS", 24);
  // Six numbers and then four make ten, which is not a multiple of six, so the file has no record
  // count to compare with the required 25.
  dir.write("HALF.ARM", stockLine(0, dateOf(0)) + "930102,1,2,3\r\n");
  const std::vector<BatchResult> results = runBatch({"HALF", "LESS", "SAME"}, 0, 25);
  ASSERT_EQ(3u, results.size());
  EXPECT_TRUE(results[0].skipped);
  EXPECT_EQ("HALF.ARM does not hold whole records of six numbers: not run", results[0].error);
  EXPECT_TRUE(results[1].skipped);
  EXPECT_EQ("LESS.ARM has 24 days, SPIN.ARM 25: not run", results[1].error);
  // The length is compared before the result file is created, so a skipped ticker leaves nothing
  // behind.
  EXPECT_FALSE(dir.exists("LESS.DAT"));
  EXPECT_TRUE(results[2].ran());
}

TEST(Batch, ManyRunsInThreadsGiveTheResultsOfOneThread) {
  ScratchDir dir;
  copySample(dir);
  std::vector<std::string> tickers;
  // Copies under new names, so that there are more runs than threads; a copy
  // of CC is not in the adjustment table and so gives other figures.
  for (const std::string from : {"CC", "FMC", "HD"}) {
    for (int copy = 0; copy < 8; ++copy) {
      const std::string ticker = from + "X" + std::to_string(copy);
      std::filesystem::copy_file(from + ".ARM", ticker + ".ARM");
      tickers.push_back(ticker);
    }
  }
  tickers.insert(tickers.end(), {"CC", "FMC", "HD"});
  const std::vector<BatchResult> alone = runBatch(tickers, 1);
  std::vector<std::string> files;
  // The second batch writes the same names again, so the files of the single thread have to be
  // read now.
  for (const std::string& ticker : tickers) files.push_back(dir.read(ticker + ".DAT"));
  const std::vector<BatchResult> shared = runBatch(tickers, 6);
  ASSERT_EQ(alone.size(), shared.size());
  for (std::size_t i = 0; i < tickers.size(); ++i) {
    EXPECT_TRUE(shared[i].ran()) << shared[i].error;
    EXPECT_EQ(files[i], dir.read(tickers[i] + ".DAT")) << tickers[i];
    EXPECT_EQ(alone[i].lastP, shared[i].lastP) << tickers[i];
    EXPECT_EQ(alone[i].averages.avgAbsRatio, shared[i].averages.avgAbsRatio) << tickers[i];
  }
  // The first two tickers are CCX0 and CCX1, copies of one file, and must agree. CC has the same
  // prices but is adjusted under its own name, so its result must differ from theirs.
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(dir.read("CC.DAT"), files[0]);
}

// A result that counts as rated, since its number of sets is not 0. The empty error makes it one
// that ran, so a ranking keeps it.
BatchResult rated(const std::string& ticker, float avgAbsRatio) {
  BatchResult result;
  result.ticker = ticker;
  result.ratedSets = 5;
  result.averages.avgAbsRatio = avgAbsRatio;
  return result;
}

// A result whose score has `days` days: a rise of 1 % predicted each day,
// the price rising on the first `rises` of them and falling 2 % on the others.
BatchResult scored(const std::string& ticker, int days, int rises) {
  BatchResult result = rated(ticker, 1);
  double price = 10;
  for (int n = 0; n <= days; ++n) {
    result.score.addLine(19 + n, static_cast<float>(price), 1);
    price *= n < rises ? 1.01 : 0.98;
  }
  return result;
}

std::vector<std::string> tickersOf(const std::vector<BatchResult>& ranked) {
  std::vector<std::string> order;
  for (const BatchResult& result : ranked) order.push_back(result.ticker);
  return order;
}

// GOOD, HALF and BAD have 100, 50 and 0 % hits, errors of about 0, 1.53 and 3.06 %, and ratios of
// about 0, 1.01 and 1.5. Hits rank from the highest and the other two from the lowest, so all
// three orders agree. Ties such as AHALF and HALF go by ticker, and ONE, without a score, comes
// last. Under the default order all average ratios are 1, which leaves the ticker to decide.
TEST(Batch, RankingByTheScore) {
  // GOOD: 4 of 4 hits, no error; HALF: 2 of 4; BAD: none; ONE: a single day, no score.
  const std::vector<BatchResult> results = {scored("HALF", 4, 2), scored("ONE", 1, 1),
                                            scored("BAD", 4, 0), scored("GOOD", 4, 4),
                                            scored("AHALF", 4, 2)};
  using V = std::vector<std::string>;
  EXPECT_EQ((V{"GOOD", "AHALF", "HALF", "BAD", "ONE"}),
            tickersOf(rankedResults(results, BatchOrder::Hits)));
  EXPECT_EQ((V{"GOOD", "AHALF", "HALF", "BAD", "ONE"}),
            tickersOf(rankedResults(results, BatchOrder::Error)));
  EXPECT_EQ((V{"GOOD", "AHALF", "HALF", "BAD", "ONE"}),
            tickersOf(rankedResults(results, BatchOrder::Ratio)));
  EXPECT_EQ((V{"AHALF", "BAD", "GOOD", "HALF", "ONE"}),
            tickersOf(rankedResults(results, BatchOrder::Ticker)));
  EXPECT_EQ((V{"AHALF", "BAD", "GOOD", "HALF", "ONE"}), tickersOf(rankedResults(results)));
}

// ZZZ has the highest ratio but carries an error, so it is left out. AAA ran without a rated set
// and goes last although its name would come first. TIEB is given before TIEA, which shows that
// ties follow the ticker and not the order of the input.
TEST(Batch, RankingPutsTheHighestAverageRatioFirst) {
  BatchResult unrated;
  unrated.ticker = "AAA";
  BatchResult failed = rated("ZZZ", 9);
  failed.error = "File not found when opening SPIN.ARM";
  const std::vector<BatchResult> ranked = rankedResults(
      {rated("LOW", 0.5f), unrated, rated("TIEB", 1), failed, rated("TIEA", 1), rated("TOP", 2)});
  std::vector<std::string> order;
  for (const BatchResult& result : ranked) order.push_back(result.ticker);
  EXPECT_EQ((std::vector<std::string>{"TOP", "TIEA", "TIEB", "LOW", "AAA"}), order);
}

TEST(Batch, TableAndCsvShowEveryColumnAndNoFiguresWithoutARatedSet) {
  BatchResult full = rated("LONGTICKER", 1.25f);
  full.lastDate = 940516;
  full.lastPrice = 49.71875f;
  full.nextPrice = 49.63078f;
  full.perDiff = -0.1769459f;
  full.lastP = 0.004227632f;
  full.averages.avgP = 0.02721395f;
  full.days = 452;
  BatchResult none;
  none.ticker = "NEW";
  none.lastDate = 930115;
  none.lastPrice = 20.5f;
  none.nextPrice = 20.5f;
  none.days = 15;
  // Hits 50 %, error 4.158730 %, against no change 0.796959: the worked
  // example of the score's own test.
  full.score.addLine(19, 10.0f, 2.0f);
  // Day 19 predicts 10.2 and gets 10.5: a hit, error 2.857 %. Day 20 predicts a fall to 10.395 and
  // the price stays at 10.5: no hit, 1 %. Day 21 predicts no change and gets 10: no hit, 5 %. Day
  // 22 predicts 9.7 and gets 9: a hit, 7.778 %. The errors sum to 16.635, a mean of 4.15873, and
  // against the 20.873 of no change that gives 0.79696.
  full.score.addLine(20, 10.5f, -1.0f);
  full.score.addLine(21, 10.5f, 0.0f);
  full.score.addLine(22, 10.0f, -3.0f);
  full.score.addLine(23, 9.0f, 5.0f);
  // Two lines make one scored day, too few for the score columns to show a figure.
  none.score.addLine(19, 20.5f, 0.0f);
  none.score.addLine(20, 20.5f, 0.0f);
  // The table rounds to fixed decimals and puts a dash where there is no figure.
  EXPECT_EQ(
      "Ticker      Last date  Last price  Next price  Change %   p last    Avg p  Avg ratio  Days  "
      "Hits %  Error %  Vs none\n"
      "LONGTICKER     940516      49.719      49.631     -0.18   0.0042   0.0272      1.250   452  "
      "  50.0    4.159    0.797\n"
      "NEW            930115      20.500      20.500      0.00        -        -          -    15  "
      "     -        -        -\n",
      batchTable({full, none}));
  // The CSV keeps up to seven digits, drops the zero before the point, turns to an exponent for
  // small values and leaves a missing figure empty. The commas stay, so each row has twelve
  // columns.
  EXPECT_EQ(
      "ticker,last_date,last_price,next_price,change_pct,p_last,avg_p,avg_ratio,days,hits_pct,"
      "error_pct,error_vs_no_change\n"
      "LONGTICKER,940516,49.71875,49.63078,-.1769459,4.227632E-03,2.721395E-02,1.25,452,50,4.15873,"
      ".7969581\n"
      "NEW,930115,20.5,20.5,0,,,,15,,,\n",
      batchCsv({full, none}));
}

TEST(Batch, PricesOfTensOfThousandsStandWholeInTheirColumns) {
  BatchResult big = rated("BIG", 1.25f);
  big.lastDate = 70103;
  big.lastPrice = 54321.5f;
  big.nextPrice = 99999.75f;
  big.days = 500;
  BatchResult small = rated("SMALL", 1);
  small.lastPrice = 20.5f;
  small.nextPrice = 20.25f;
  small.days = 500;
  const std::string table = batchTable({big, small});
  // The line break in the searched text ties the match to the start of a row. The prices of both
  // rows must end in the same column, and a blank must still part the two widest ones.
  EXPECT_NE(std::string::npos, table.find("\nBIG         70103   54321.500   99999.750")) << table;
  EXPECT_NE(std::string::npos, table.find("\nSMALL           0      20.500      20.250")) << table;
}

TEST(Batch, RecordCountsAreWholeRecordsOrNone) {
  ScratchDir dir;
  writeMarket(dir, 12);
  dir.write("ODD.ARM", "1,2,3,4\r\n");
  dir.write("EMPTY.ARM", "");
  EXPECT_EQ(12, recordCountOf("SPIN.ARM", 3));
  // Twelve lines of three numbers are 36 numbers, or six records of six: the count goes by numbers
  // and not by lines. An empty file holds 0 whole records, which differs from the nullopt of a
  // broken or missing file.
  EXPECT_EQ(6, recordCountOf("SPIN.ARM", 6));
  EXPECT_EQ(std::nullopt, recordCountOf("ODD.ARM", 3));
  EXPECT_EQ(0, recordCountOf("EMPTY.ARM", 6));
  EXPECT_EQ(std::nullopt, recordCountOf("NONE.ARM", 6));
}

TEST(Batch, RecordCountsStopOneRecordPastWhatARunReads) {
  ScratchDir dir;
  // Nothing after the 561st record is read: a broken tail cannot change the count.
  std::string text;
  for (int i = 0; i < kMaxDays + 1; ++i) text += stockLine(i, dateOf(i));
  dir.write("LONG.ARM", text + "x,y\r\n");
  // The text ends in a line break, so the search starts three characters before the end to find
  // the one before it. Cutting after that drops the last record and leaves exactly 560.
  dir.write("FULL.ARM", text.substr(0, text.rfind("\r\n", text.size() - 3) + 2));
  EXPECT_EQ(kMaxDays + 1, recordCountOf("LONG.ARM", 6));
  EXPECT_EQ(kMaxDays, recordCountOf("FULL.ARM", 6));
  EXPECT_EQ(3, recordCountOf("LONG.ARM", 6, 3));
  writeMarket(dir, kMaxDays + 40);
  writeStock(dir, "SHORT", 30);
  // The market has 600 days but its count stops at 561, so the message can only say that it has
  // more than 560.
  const std::vector<BatchResult> results =
      runBatch({"SHORT"}, 1, recordCountOf("SPIN.ARM", common::kMarketFields));
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ("SHORT.ARM has 30 days, SPIN.ARM more than 560: not run", results[0].error);
}

}  // namespace
}  // namespace predictor
