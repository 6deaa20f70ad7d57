// `tollan --run` as a user starts it: the real binary in a directory of data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/small_disk.h"
#include "tests/support/child_process.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

using e2e::tollanOnASmallDisk;
using testing_support::ChildExit;
using testing_support::ScratchDir;

// Runs the binary with these arguments and waits for its end, at most a minute. The child finds
// its data in the current directory, so a test that needs files must make its ScratchDir first.
ChildExit tollan(const std::vector<std::string>& arguments) {
  return testing_support::runChild(TOLLAN_BIN,
                                   {.arguments = arguments, .timeout = std::chrono::seconds(60)});
}

// Splits at '\n' and leaves any '\r' on the line. A final newline adds no empty entry, so "a\nb\n"
// gives 2 and the tests can count a heading plus one line per ticker.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BatchRun, ResultFileIsTheInteractiveRunsBytes) {
  std::string interactive;
  {
    // The inner block ends this directory's life before the batch run gets a fresh one, so nothing
    // the interactive run wrote can be taken for the batch's output.
    ScratchDir dir;
    testing_support::copySampleData(dir.path());
    // The unnamed stream closes at the end of the statement, so the keys are on disk before the
    // child opens the file.
    std::ofstream("keys.txt", std::ios::binary) << "2\nFMC\n  q\nN4\n";
    ChildExit run = testing_support::runChild(
        TOLLAN_BIN, {.inputFile = "keys.txt", .timeout = std::chrono::seconds(60)});
    ASSERT_EQ(0, run.status());
    interactive = dir.read("FMC.DAT");
  }
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  ChildExit run = tollan({"--run", "FMC"});
  EXPECT_EQ(0, run.status()) << run.err;
  EXPECT_EQ("", run.err);
  // Two empty files would compare equal, so the interactive result must hold something for the
  // next check to mean anything.
  ASSERT_FALSE(interactive.empty());
  EXPECT_EQ(interactive, dir.read("FMC.DAT"));
  const std::vector<std::string> table = linesOf(run.out);
  ASSERT_EQ(2u, table.size()) << run.out;
  EXPECT_EQ(0u, table[0].rfind("Ticker  Last date", 0)) << table[0];
  EXPECT_EQ(0u, table[1].rfind("FMC ", 0)) << table[1];
}

TEST(BatchRun, EveryStockFileOfTheDirectoryRunsByDefault) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  // One day short: not the market file's count, so not run, and said so.
  std::string cc = dir.read("CC.ARM");
  // Dropping the last 58 bytes must leave 451 of the 452 records, as the expected message counts
  // them. New sample data with another record length needs another number here.
  dir.write("CUT.ARM", cc.substr(0, cc.size() - 58));
  ChildExit run = tollan({"--run", "--csv"});
  // A stock file passed over in a run of the whole directory is reported but does not fail the
  // batch, unlike a ticker named on the command line that cannot be run.
  EXPECT_EQ(0, run.status()) << run.err;
  EXPECT_EQ("tollan: CUT: CUT.ARM has 451 days, SPIN.ARM 452: not run\n", run.err);
  const std::vector<std::string> csv = linesOf(run.out);
  // One heading and the nine tickers listed below; CUT gets no row.
  ASSERT_EQ(10u, csv.size()) << run.out;
  EXPECT_EQ(
      "ticker,last_date,last_price,next_price,change_pct,p_last,avg_p,avg_ratio,days,hits_pct,"
      "error_pct,error_vs_no_change",
      csv[0]);
  for (const char* ticker : {"CC", "CNF", "DGN", "FMC", "GHV", "HD", "LIT", "SFA", "SHN"}) {
    EXPECT_TRUE(dir.exists(std::string(ticker) + ".DAT")) << ticker;
  }
  EXPECT_FALSE(dir.exists("CUT.DAT"));
  EXPECT_TRUE(dir.exists("V6C9.DAT"));
}

TEST(BatchRun, AFailingTickerGivesItsErrorLineAndStatusOne) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  // The names are given in lower case on purpose: the message and the result files must carry them
  // in capitals. The failing name stands in the middle to show that HD still runs after it.
  ChildExit run = tollan({"--run", "fmc", "nope", "HD"});
  EXPECT_EQ(1, run.status());
  EXPECT_EQ("tollan: NOPE: File not found when opening NOPE.ARM\n", run.err);
  // The heading, FMC and HD; the failed ticker has a line on the error output only.
  EXPECT_EQ(3u, linesOf(run.out).size()) << run.out;
  EXPECT_TRUE(dir.exists("FMC.DAT"));
  EXPECT_TRUE(dir.exists("HD.DAT"));
}

TEST(BatchRun, InputsAreCheckedBeforeAnyFileIsWritten) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  std::filesystem::remove("SPIN.ARM");
  // A marker in place of an earlier result. Opening the file for writing before the inputs are
  // checked would empty it, and the last check would see that.
  dir.write("FMC.DAT", "keep\r\n");
  ChildExit run = tollan({"--run", "FMC"});
  EXPECT_EQ(1, run.status());
  EXPECT_EQ("tollan: FMC: File not found when opening SPIN.ARM\n", run.err);
  EXPECT_EQ("keep\r\n", dir.read("FMC.DAT"));
}

TEST(BatchRun, ADumpFileLinkedToAnInputStopsTheWholeBatch) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  const std::string market = dir.read("SPIN.ARM");
  // The first argument is the target and the second the link, so a dump written to V6C9.DAT would
  // go through the link and overwrite the market data.
  std::filesystem::create_symlink("SPIN.ARM", "V6C9.DAT");
  ChildExit run = tollan({"--run"});
  EXPECT_EQ(1, run.status());
  EXPECT_EQ("tollan: V6C9.DAT is the same file as SPIN.ARM: not run\n", run.err);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(market, dir.read("SPIN.ARM"));
  EXPECT_FALSE(dir.exists("FMC.DAT"));
}

TEST(BatchRun, StockFilesThatAreNoRegularFilesAreNamed) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  std::filesystem::remove("GHV.ARM");
  // Opening a FIFO to read normally blocks until a writer comes, and none does here. The batch has
  // to tell by the file's type, or it would hang until the timeout.
  ASSERT_EQ(0, ::mkfifo("GHV.ARM", 0600));
  std::filesystem::create_symlink("MISSING", "GONE.ARM");
  ChildExit run = tollan({"--run"});
  EXPECT_EQ(0, run.status()) << run.err;
  EXPECT_EQ(
      "tollan: GHV.ARM is a FIFO, not a regular file: not run\n"
      "tollan: GONE.ARM is a link to nothing, not a regular file: not run\n",
      run.err);
  // The heading and eight tickers: the nine of the sample data less GHV.
  EXPECT_EQ(9u, linesOf(run.out).size()) << run.out;
}

// The lines in the order asked for: by the hits, most first, in the table's
// Hits % column.
TEST(BatchRun, SortedByTheHits) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  ChildExit run = tollan({"--run", "--sort", "hits"});
  EXPECT_EQ(0, run.status()) << run.err;
  const std::vector<std::string> table = linesOf(run.out);
  ASSERT_EQ(10u, table.size()) << run.out;
  const std::size_t at = table[0].find("Hits %");
  ASSERT_NE(std::string::npos, at);
  // Above any percentage, so the first row always passes the comparison.
  double previous = 101;
  for (std::size_t i = 1; i < table.size(); ++i) {
    // The heading's position marks the column, and "Hits %" is six characters wide, so the figure
    // must stand under it. std::stod skips the leading blanks.
    const double hits = std::stod(table[i].substr(at, 6));
    EXPECT_LE(hits, previous) << table[i];
    EXPECT_GT(hits, 0) << table[i];
    previous = hits;
  }
  ChildExit byTicker = tollan({"--run", "--sort=ticker", "--csv"});
  const std::vector<std::string> csv = linesOf(byTicker.out);
  ASSERT_EQ(10u, csv.size()) << byTicker.out;
  // Entry 0 is the heading, so the first pair compared is rows 1 and 2. The ticker is the first
  // field, so whole lines can be compared, and the strict order also rules out a repeated row.
  for (std::size_t i = 2; i < csv.size(); ++i) EXPECT_LT(csv[i - 1], csv[i]);
}

// Every result file a batch leaves ends in a whole line of six fields, or is empty.
std::string tornResultFile(const ScratchDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() != ".DAT") continue;
    const std::string text = dir.read(entry.path().filename().string());
    // A file that was created but had nothing written to it yet counts as whole.
    if (text.empty()) continue;
    if (!text.ends_with("\r\n")) return entry.path().filename().string() + " ends in a torn line";
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // std::getline takes off only the '\n', so a whole line still ends in '\r'; five commas part
      // its six fields.
      if (std::count(line.begin(), line.end(), ',') != 5 || !line.ends_with('\r')) {
        return entry.path().filename().string() + " holds the line '" + line + "'";
      }
    }
  }
  return "";
}

std::size_t resultFileCount(const ScratchDir& dir) {
  std::size_t count = 0;
  std::error_code error;
  // The batch is writing to the directory while this counts, so errors go into a code instead of
  // being thrown. An error ends the count early, and the caller's next poll starts afresh.
  for (std::filesystem::directory_iterator it(dir.path(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".DAT") ++count;
  }
  return count;
}

TEST(BatchRun, ASignalDuringALargeBatchLeavesEveryResultFileWhole) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  constexpr int kTickers = 3000;
  for (int i = 0; i < kTickers; ++i) {
    // Hard links give 3000 stock files, T10000 to T12999, without copying the data.
    std::filesystem::create_hard_link("FMC.ARM", "T" + std::to_string(10000 + i) + ".ARM");
  }
  // A process killed in the middle of a write leaves a file cut at a page, so
  // the signal must come while files are written: once the runs are under way.
  constexpr std::size_t kUnderWay = 300;
  constexpr int kWantedTrials = 10;
  constexpr int kMostAttempts = 24;
  int interrupted = 0;
  for (int attempt = 0; attempt < kMostAttempts && interrupted < kWantedTrials; ++attempt) {
    // Results of the attempt before would count towards kUnderWay and let the signal go out too
    // early.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".DAT") std::filesystem::remove(entry.path());
    }
    const int number = attempt % 2 == 0 ? SIGTERM : SIGHUP;
    testing_support::ChildProcess batch(
        TOLLAN_BIN, {.arguments = {"--run"}, .timeout = std::chrono::seconds(120)});
    ASSERT_TRUE(batch.started());
    const bool writing = testing_support::waitFor(
        [&] { return resultFileCount(dir) >= kUnderWay || batch.hasEnded(); },
        std::chrono::seconds(60), std::chrono::milliseconds(1));
    ASSERT_TRUE(writing) << "no runs under way within a minute";
    batch.signal(number);
    const ChildExit end = batch.wait();
    ASSERT_FALSE(end.timedOut);
    // A batch that was through before the signal (its table printed) proves
    // nothing about it; another attempt follows.
    if (end.status() == 0 || !end.out.empty()) continue;
    ++interrupted;
    // The shell's convention for an end by signal: 143 for SIGTERM (15), 129 for SIGHUP (1).
    EXPECT_EQ(128 + number, end.status()) << end.err;
    EXPECT_TRUE(end.exitCode.has_value()) << "ended by the signal itself, not in order";
    EXPECT_EQ("", tornResultFile(dir)) << "signal " << number;
    EXPECT_EQ(0u, end.err.rfind("tollan: interrupted: ", 0)) << end.err;
  }
  // Ten interrupted batches are the aim, but on a fast machine one is enough to pass.
  EXPECT_GT(interrupted, 0) << "every batch ended before its signal";
}

// The day of the last line of a result file, which ends in a whole line.
std::string lastDayOf(const std::string& text) {
  if (!text.ends_with("\r\n")) return "(a torn line)";
  // The search starts at the last character before the closing "\r\n", so it finds the line end
  // before that. In "19,a\r\n20,b\r\n" it starts at 9, finds 5, and the day is "20" from 6. With a
  // single line rfind gives npos, and adding 1 wraps to 0, the start of the text.
  const std::size_t start = text.rfind('\n', text.size() - 3) + 1;
  return text.substr(start, text.find(',', start) - start);
}

TEST(BatchRun, AFullDiskNamesTheFileAndTheDayItsWritingStopped) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  ChildExit run = tollanOnASmallDisk(8, {"--run", "FMC"});
  EXPECT_EQ(1, run.status());
  const std::string result = dir.read("FMC.DAT");
  ASSERT_FALSE(result.empty());
  EXPECT_LE(result.size(), 8192u);
  // The file stops at a day long before the last one read, and that is the day named.
  const std::string day = lastDayOf(result);
  EXPECT_LT(std::stoi(day), 300);
  EXPECT_EQ("tollan: FMC: Disk full when writing FMC.DAT: it ends at day " + day + "\n", run.err);

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full opens normally but refuses every write as a full disk does, so GHV fails before its
  // first day is stored.
  std::filesystem::create_symlink("/dev/full", "GHV.DAT");
  // HD's own result file is an ordinary one, so its run fails at the dump, and that message names
  // no day.
  std::filesystem::create_symlink("/dev/full", "V2C9.DAT");
  run = tollan({"--run", "GHV", "HD"});
  EXPECT_EQ(1, run.status());
  EXPECT_EQ(
      "tollan: GHV: Disk full when writing GHV.DAT: it holds no day\n"
      "tollan: HD: Disk full when writing V2C9.DAT\n",
      run.err);
}

TEST(BatchRun, AFullDiskInTheMenusRunNamesTheFileAndTheDay) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  ChildExit run = tollanOnASmallDisk(8, {}, "2\nFMC\n  q\nN4\n");
  EXPECT_EQ(1, run.status());
  const std::string day = lastDayOf(dir.read("FMC.DAT"));
  // Only the start of the message is compared, since what follows "at address" is not fixed here.
  EXPECT_EQ(0u, run.err.find("Disk full when writing FMC.DAT: it ends at day " + day +
                             " in module Tollan   at address "))
      << run.err;
}

TEST(BatchRun, BadArgumentsAndEmptyDirectories) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // Status 2 stands for a command line that cannot be used, 1 for a proper one that finds no data.
  // The cases share an empty directory; SPIN.ARM is written only after them because the third
  // needs it absent.
  const Case cases[] = {
      {{"--run", "--jobs"}, 2, "tollan: unknown option '--jobs' (try --help)\n"},
      {{"--csv"}, 2, "tollan: --csv goes with --run (try --help)\n"},
      {{"--run"}, 1, "tollan: SPIN.ARM: File not found\n"},
      {{"--run", "--sort", "best"},
       2,
       "tollan: --sort takes hits, error, ratio or ticker, not 'best' (try --help)\n"},
      {{"--sort=hits"}, 2, "tollan: --sort goes with --run (try --help)\n"},
  };
  for (const Case& c : cases) {
    ChildExit run = tollan(c.arguments);
    EXPECT_EQ(c.status, run.status()) << c.error;
    EXPECT_EQ(c.error, run.err);
    EXPECT_EQ("", run.out);
  }
  // The market file matches the .ARM pattern too, but must not be taken for a stock.
  dir.write("SPIN.ARM", "930101,450,1\r\n");
  ChildExit run = tollan({"--run"});
  EXPECT_EQ(1, run.status());
  EXPECT_EQ("tollan: no stock file TICKER.ARM in this directory\n", run.err);
  EXPECT_EQ("", run.out);
}

TEST(BatchRun, HelpNamesTheBatchOptions) {
  ChildExit run = tollan({"--help"});
  EXPECT_EQ(0, run.status());
  for (const char* option : {"--run", "--csv", "--sort", "TICKER", "Hits %", "Error %", "Vs none",
                             "error_vs_no_change"}) {
    EXPECT_NE(std::string::npos, run.out.find(option)) << option;
  }
}

}  // namespace
