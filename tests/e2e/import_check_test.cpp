// `dorvane --import`, `--update` and `--check` as a user starts them, and what a
// batch run of Tollan then makes of the imported files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

using testing_support::ChildExit;
using testing_support::ScratchDir;

// Runs a program to its end in the current directory, which is the scratch directory of the test.
// The limit of 60 seconds turns a hang into a failure.
ChildExit run(const char* program, const std::vector<std::string>& arguments) {
  return testing_support::runChild(program,
                                   {.arguments = arguments, .timeout = std::chrono::seconds(60)});
}

// Thirty weekdays of March and April 2024, the newest first, as data sites give them.
void writeCsvFiles(const ScratchDir& dir) {
  std::string index = "Date,Open,High,Low,Close,Adj Close,Volume\r\n";
  std::string arms = "Date,Close\r\n";
  std::string stock = "Date,Open,High,Low,Close,Adj Close,Volume\r\n";
  std::vector<std::string> dates;
  // The counter runs on past the end of March, so day 42 is 11 April (42 - 31). That is the
  // thirtieth weekday, and holidays are not left out.
  for (int day = 1; dates.size() < 30; ++day) {
    // 1 March 2024 was a Friday.
    if ((day + 4) % 7 == 6 || (day + 4) % 7 == 0) continue;
    const int month = day > 31 ? 4 : 3;
    const int dom = day > 31 ? day - 31 : day;
    dates.push_back("2024-0" + std::to_string(month) + "-" + (dom < 10 ? "0" : "") +
                    std::to_string(dom));
  }
  // Counting down puts the newest day first, so an import has to turn the rows round. The digits
  // taken from i vary the closes and the ARMS values from day to day; i = 0, the oldest day, gives
  // the stock a close of 40.0.
  for (int i = 29; i >= 0; --i) {
    const std::string n = std::to_string(i % 7);
    index += dates[i] + ",5100,5120,5090,51" + n + "0.25,51" + n + "0.25,3000000000\r\n";
    arms += dates[i] + ",0." + std::to_string(7 + i % 3) + "5\r\n";
    // The stock's fields are quoted and its volume holds commas, so a reader that merely splits at
    // commas would get the wrong columns. 1,234,500 shares become 12345 in the stock file, which
    // counts in hundreds.
    stock += dates[i] + ",\"40.25\",\"41." + n + "0\",\"39.875\",\"40." + n + "\",\"40." + n +
             "\",\"1,234,500\"\r\n";
  }
  dir.write("GSPC.csv", index);
  dir.write("TRIN.csv", arms);
  dir.write("xyz.csv", stock);
}

TEST(ImportAndCheck, ImportedFilesPassTheCheckAndRunInABatch) {
  ScratchDir dir;
  writeCsvFiles(dir);
  // Gives one option with its value as a separate argument and the other with an equals sign, so
  // both spellings are covered.
  ChildExit import =
      run(DORVANE_BIN, {"--import", "--index", "GSPC.csv", "--arms=TRIN.csv", "xyz.csv"});
  EXPECT_EQ(0, import.status()) << import.err;
  EXPECT_EQ("", import.err);
  EXPECT_EQ(0u, import.out.find("Days written: 30, 2024-03-01 to 2024-04-11"));
  // The first 58 bytes are one record: 6 for the date, 5 times 10 for the numbers and 2 for CRLF.
  // It must be the oldest day, although the CSV file has it last.
  EXPECT_EQ("240301    40.250    41.000    39.875    40.000     12345\r\n",
            dir.read("XYZ.ARM").substr(0, 58));

  ChildExit check = run(DORVANE_BIN, {"--check"});
  EXPECT_EQ(0, check.status());
  EXPECT_EQ("SPIN.ARM: ok\nXYZ.ARM: ok\n", check.out);

  ChildExit batch = run(TOLLAN_BIN, {"--run", "--csv"});
  EXPECT_EQ(0, batch.status()) << batch.err;
  EXPECT_EQ(0u, batch.out.find("ticker,"));
  // The row carries the last imported day, 11 April.
  EXPECT_NE(std::string::npos, batch.out.find("\nXYZ,240411,"));
  EXPECT_TRUE(dir.exists("XYZ.DAT"));

  // A day appended by hand to the stock file only: the check names it.
  dir.write("XYZ.ARM",
            dir.read("XYZ.ARM") + "240412    40.000    41.000    39.875    40.500     12345\r\n");
  check = run(DORVANE_BIN, {"--check"});
  EXPECT_EQ(1, check.status());
  EXPECT_EQ("SPIN.ARM: ok\nXYZ.ARM: 31 records, SPIN.ARM 30\n", check.out);
}

// The file with a newest row put in after its header line.
void addNewestRow(const ScratchDir& dir, const std::string& name, const std::string& row) {
  std::string text = dir.read(name);
  text.insert(text.find('\n') + 1, row + "\r\n");
  dir.write(name, text);
}

TEST(ImportAndCheck, AnImportWithoutTheNewestDayOfOneFileNamesItOnStandardError) {
  ScratchDir dir;
  writeCsvFiles(dir);
  // The market files get 12 April and the stock does not. Days count only when all the files have
  // them, so 30 days remain; the gap is reported but is no failure, and the status stays 0.
  addNewestRow(dir, "GSPC.csv", "2024-04-12,5100,5120,5090,5110.25,5110.25,3000000000");
  addNewestRow(dir, "TRIN.csv", "2024-04-12,0.85");
  ChildExit import =
      run(DORVANE_BIN, {"--import", "--index", "GSPC.csv", "--arms", "TRIN.csv", "xyz.csv"});
  EXPECT_EQ(0, import.status()) << import.err;
  EXPECT_EQ("dorvane: xyz.csv has no row for 2024-04-12: that day is left out of every file\n",
            import.err);
  EXPECT_EQ(0u, import.out.find("Days written: 30, 2024-03-01 to 2024-04-11")) << import.out;
}

TEST(ImportAndCheck, TheDailyUpdateAddsTheDayThatEveryFileHasAndNamesALaggingOne) {
  ScratchDir dir;
  writeCsvFiles(dir);
  ASSERT_EQ(0,
            run(DORVANE_BIN, {"--import", "--index", "GSPC.csv", "--arms", "TRIN.csv", "xyz.csv"})
                .status());
  const std::vector<std::string> update = {"--update", "--index",  "GSPC.csv",
                                           "--arms",   "TRIN.csv", "xyz.csv"};
  addNewestRow(dir, "GSPC.csv", "2024-04-12,5100,5120,5090,5110.25,5110.25,3000000000");
  addNewestRow(dir, "TRIN.csv", "2024-04-12,0.85");
  // Kept to show that an update with nothing to add leaves the market file as it was, byte for
  // byte.
  const std::string market = dir.read("SPIN.ARM");
  ChildExit lagging = run(DORVANE_BIN, update);
  EXPECT_EQ(0, lagging.status());
  EXPECT_EQ("dorvane: xyz.csv has no row for 2024-04-12: that day is left out of every file\n",
            lagging.err);
  EXPECT_EQ(0u, lagging.out.find("Days added: 0; ")) << lagging.out;
  EXPECT_EQ(market, dir.read("SPIN.ARM"));

  // The stock now has the day too, so the same command adds it. The prices are far above the
  // earlier ones to fill more of the columns, and 2000000000 shares become 20000000 hundreds.
  addNewestRow(dir, "xyz.csv", "2024-04-12,1435.5,1440,1430.25,1438.75,1438.75,2000000000");
  ChildExit added = run(DORVANE_BIN, update);
  EXPECT_EQ(0, added.status()) << added.err;
  EXPECT_EQ("", added.err);
  // The files keep their length of 30 days: 12 April comes in and 1 March goes out, so the set now
  // starts on Monday, 4 March.
  EXPECT_EQ(
      "Days added: 1, 2024-04-12 to 2024-04-12; days dropped: 1; SPIN.ARM and 1 stock file now "
      "hold 30 days, 2024-03-04 to 2024-04-12; the old files are kept as NAME.ARM.bak\n",
      added.out);
  const std::string stock = dir.read("XYZ.ARM");
  EXPECT_TRUE(stock.ends_with("240412  1435.500  1440.000  1430.250  1438.750  20000000\r\n"))
      << stock;
  ChildExit check = run(DORVANE_BIN, {"--check"});
  EXPECT_EQ(0, check.status());
  EXPECT_EQ("SPIN.ARM: ok\nXYZ.ARM: ok\n", check.out);
  ChildExit batch = run(TOLLAN_BIN, {"--run", "--csv"});
  EXPECT_EQ(0, batch.status()) << batch.err;
  // 1436.125 equals the mean of the day's open, high, low and close: (1435.5 + 1440 + 1430.25 +
  // 1438.75) / 4.
  EXPECT_NE(std::string::npos, batch.out.find("\nXYZ,240412,1436.125,")) << batch.out;
}

// `dorvane --check` on files of its own: its exit status is 0 only when every
// file is ok, whatever the order of the lines. 560 days are the most a run
// reads; a short stock file is named before a good one.
TEST(ImportAndCheck, TheCheckSucceedsOnlyWhenEveryFileIsOk) {
  // The dates are plain numbers counted up from 900101, so they soon stop being calendar dates
  // (900132 is the 32nd). Both makers start at the same number, which keeps market and stock
  // records in step.
  const auto marketLines = [](int days) {
    std::string text;
    for (int i = 0; i < days; ++i) text += std::to_string(900101 + i) + ",450.5,.75\r\n";
    return text;
  };
  const auto stockLines = [](int days) {
    std::string text;
    for (int i = 0; i < days; ++i) {
      text += std::to_string(900101 + i) + "    20.000    20.500    19.750    20.250       100\r\n";
    }
    return text;
  };
  const std::string beyond = " days; a run reads the first 560 (dorvane --update drops the oldest)\n";
  struct Case {
    const char* what;
    int marketDays;
    std::vector<std::pair<std::string, int>> stocks;  // name and days
    int status;
    std::string out;
  };
  // 560 and 561 days stand on either side of the limit. The mixed cases put the short file first
  // and then last, so a status taken only from the last file checked, or only from the first,
  // would fail one of them.
  const Case cases[] = {
      {"560 days", 560, {{"T.ARM", 560}}, 0, "SPIN.ARM: ok\nT.ARM: ok\n"},
      {"561 days", 561, {{"T.ARM", 561}}, 1,
       "SPIN.ARM: holds 561" + beyond + "T.ARM: holds 561" + beyond},
      {"a bad stock file before a good one", 30, {{"A.ARM", 29}, {"B.ARM", 30}}, 1,
       "SPIN.ARM: ok\nA.ARM: 29 records, SPIN.ARM 30\nB.ARM: ok\n"},
      {"a good stock file before a bad one", 30, {{"A.ARM", 30}, {"B.ARM", 29}}, 1,
       "SPIN.ARM: ok\nA.ARM: ok\nB.ARM: 29 records, SPIN.ARM 30\n"},
      {"two good stock files", 30, {{"A.ARM", 30}, {"B.ARM", 30}}, 0,
       "SPIN.ARM: ok\nA.ARM: ok\nB.ARM: ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("SPIN.ARM", marketLines(c.marketDays));
    for (const auto& [name, days] : c.stocks) dir.write(name, stockLines(days));
    const ChildExit check = run(DORVANE_BIN, {"--check"});
    EXPECT_EQ(c.status, check.status()) << check.err;
    EXPECT_EQ(c.out, check.out);
    EXPECT_EQ("", check.err);
  }
}

// The daily job of the manual pages' crontab example, without its five time
// fields, as the shell gets it; empty when the page has none.
std::string crontabJob(const std::string& text, const std::string& fields) {
  // The newline in front makes the fields match only at the start of a line. The job is what
  // follows them up to the end of that line.
  const std::size_t at = text.find("\n" + fields);
  if (at == std::string::npos) return {};
  const std::size_t start = at + 1 + fields.size();
  std::string job = text.substr(start, text.find('\n', start) - start);
  // The manual pages write a hyphen as "\-". Erasing the backslash leaves the hyphen at the same
  // index, and the search goes on after it, so "\-\-update" becomes "--update".
  for (std::size_t minus = job.find("\\-"); minus != std::string::npos;
       minus = job.find("\\-", minus + 1)) {
    job.erase(minus, 1);
  }
  return job;
}

// The environment of the job as cron gives it: HOME, and a PATH that finds
// the programs; put back afterwards.
class JobEnvironment {
 public:
  // The old values are copied into strings before the body runs, because setenv may invalidate the
  // pointers that getenv returned.
  explicit JobEnvironment(const std::filesystem::path& home)
      : home_(std::getenv("HOME") ? std::getenv("HOME") : ""),
        path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("HOME", home.c_str(), 1);
    // The directories of the two binaries under test go in front, so they win over installed
    // programs of the same name, while the old PATH still finds the rest.
    const std::string programs = std::filesystem::path(DORVANE_BIN).parent_path().string() + ":" +
                                 std::filesystem::path(TOLLAN_BIN).parent_path().string();
    ::setenv("PATH", (programs + ":" + path_).c_str(), 1);
  }
  // Runs also when a failed ASSERT leaves the test early, so later tests in this process do not
  // inherit the changed environment.
  ~JobEnvironment() {
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("PATH", path_.c_str(), 1);
  }
  // A copy would restore the variables a second time, perhaps while the first object is still in
  // use.
  JobEnvironment(const JobEnvironment&) = delete;
  JobEnvironment& operator=(const JobEnvironment&) = delete;

 private:
  std::string home_, path_;
};

TEST(ImportAndCheck, TheCrontabExampleIsADailyJobThatUpdatesRanksAndStopsOnARefusal) {
  auto textOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The doubled backslash is one in the page's source, where the weekdays read 1\-5. The README
  // has a plain hyphen and an indented line, hence its different search text; the job itself must
  // be the same in all three.
  const std::string job = crontabJob(textOf(MAN_DIR "/dorvane.1"), "30 18 * * 1\\-5  ");
  ASSERT_NE("", job);
  // The && between the commands is what stops the job: tollan runs only if the update exits with
  // 0.
  EXPECT_EQ(0u, job.find("cd $HOME/stocks && dorvane --update ")) << job;
  EXPECT_TRUE(job.ends_with(" && tollan --run --csv > ranking.csv")) << job;
  EXPECT_EQ(job, crontabJob(textOf(MAN_DIR "/tollan.1"), "30 18 * * 1\\-5  "));
  EXPECT_EQ(job, crontabJob(textOf(SOURCE_DIR "/README.md"), "        30 18 * * 1-5  "));

  ScratchDir dir;
  writeCsvFiles(dir);
  // HOME will be the scratch directory, so this is the $HOME/stocks that the job changes to.
  std::filesystem::create_directory("stocks");
  std::filesystem::rename("GSPC.csv", "stocks/spx.csv");
  std::filesystem::rename("TRIN.csv", "stocks/trin.csv");
  std::filesystem::copy_file("xyz.csv", "stocks/ghv.csv");
  std::filesystem::rename("xyz.csv", "stocks/fmc.csv");
  // An update adds to files that are already there, so a first import has to make them. It runs
  // inside stocks, as the job will.
  ASSERT_EQ(0, testing_support::runChild(DORVANE_BIN,
                                         {.arguments = {"--import", "--index", "spx.csv", "--arms",
                                                        "trin.csv", "fmc.csv", "ghv.csv"},
                                          .directory = "stocks",
                                          .timeout = std::chrono::seconds(60)})
                   .status());
  const JobEnvironment environment(dir.path());
  // Hands the job to a shell as one string, so that the shell expands $HOME, follows the && and
  // opens the redirection, just as it does for cron.
  auto runJob = [&job] {
    return testing_support::runChild("/bin/sh",
                                     {.arguments = {"-c", job}, .timeout = std::chrono::seconds(60)});
  };
  // Adds the day to both market files but only to the stocks named, so a caller can let one stock
  // lag behind.
  auto addDay = [&dir](const std::string& date, const std::vector<std::string>& stocks) {
    addNewestRow(dir, "stocks/spx.csv", date + ",5100,5120,5090,5115.5,5115.5,3000000000");
    addNewestRow(dir, "stocks/trin.csv", date + ",0.9");
    for (const std::string& stock : stocks) {
      addNewestRow(dir, "stocks/" + stock, date + ",40.5,41.25,40,41,41,1500000");
    }
  };

  // The day every file has: added, and every stock ranked on it.
  addDay("2024-04-12", {"fmc.csv", "ghv.csv"});
  ChildExit daily = runJob();
  EXPECT_EQ(0, daily.status()) << daily.err;
  EXPECT_EQ("", daily.err);
  std::string ranking = dir.read("stocks/ranking.csv");
  EXPECT_EQ(0u, ranking.find("ticker,")) << ranking;
  EXPECT_NE(std::string::npos, ranking.find("\nFMC,240412,")) << ranking;
  EXPECT_NE(std::string::npos, ranking.find("\nGHV,240412,")) << ranking;

  // A price file that lacks the newest day: the job goes on, and what cron
  // mails names it.
  addDay("2024-04-15", {"fmc.csv"});
  daily = runJob();
  EXPECT_EQ(0, daily.status()) << daily.err;
  EXPECT_EQ("dorvane: ghv.csv has no row for 2024-04-15: that day is left out of every file\n",
            daily.err);
  // FMC has 15 April, but GHV lacks it and the day is left out everywhere, so the new ranking is
  // still dated 12 April.
  EXPECT_NE(std::string::npos, dir.read("stocks/ranking.csv").find("\nFMC,240412,"));

  // A refused update stops the job before the ranking.
  addNewestRow(dir, "stocks/ghv.csv", "2024-04-15,40.5,39,41,40,40,1500000");
  // Without this the ranking of the run before would still be there, and its presence would say
  // nothing about whether tollan ran again.
  std::filesystem::remove("stocks/ranking.csv");
  const std::string market = dir.read("stocks/SPIN.ARM");
  daily = runJob();
  EXPECT_EQ(1, daily.status());
  EXPECT_EQ(
      "dorvane: ghv.csv line 2: High 39 is below Low 41\n"
      "dorvane: nothing was written\n",
      daily.err);
  EXPECT_FALSE(dir.exists("stocks/ranking.csv"));
  EXPECT_EQ(market, dir.read("stocks/SPIN.ARM"));
}

TEST(ImportAndCheck, ARefusedImportWritesNothingAndSaysWhy) {
  ScratchDir dir;
  writeCsvFiles(dir);
  // One bad stock beside the good xyz.csv: the import is all or nothing, so neither XYZ.ARM nor
  // the market file may appear.
  dir.write("bad.csv", "Date,Open,High,Low,Close,Volume\n2024-03-01,40,39,41,40,100\n");
  ChildExit import = run(
      DORVANE_BIN, {"--import", "--index", "GSPC.csv", "--arms", "TRIN.csv", "xyz.csv", "bad.csv"});
  EXPECT_EQ(1, import.status());
  EXPECT_EQ(
      "dorvane: bad.csv line 2: High 39 is below Low 41\n"
      "dorvane: nothing was written\n",
      import.err);
  EXPECT_EQ("", import.out);
  EXPECT_FALSE(dir.exists("SPIN.ARM"));
  EXPECT_FALSE(dir.exists("XYZ.ARM"));
}

TEST(ImportAndCheck, BadArgumentsGiveOneLineAndStatusTwo) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // None of the files named here exists, so the errors must come from the arguments alone. Status
  // 2 marks a wrong command line, where 1 marks files that were refused.
  const Case cases[] = {
      {{"--import", "--arms", "a.csv", "s.csv"}, "--import needs --index INDEX.csv"},
      {{"--import", "--index", "i.csv", "s.csv"}, "--import needs --arms ARMS.csv"},
      {{"--import", "--index", "i.csv", "--arms", "a.csv"},
       "--import needs at least one STOCK.csv"},
      {{"--import", "--index"}, "--index needs a value"},
      {{"--import", "--days", "0", "--index", "i.csv", "--arms", "a.csv", "s.csv"},
       "--days takes a whole number from 1 to 10000"},
      {{"--import", "--days=12x", "--index", "i.csv", "--arms", "a.csv", "s.csv"},
       "--days takes a whole number from 1 to 10000"},
      {{"--import", "--fast", "s.csv"}, "unknown option '--fast'"},
      {{"--check", "FMC.ARM"}, "--check takes no other argument, not 'FMC.ARM'"},
  };
  for (const Case& c : cases) {
    ChildExit result = run(DORVANE_BIN, c.arguments);
    EXPECT_EQ(2, result.status()) << c.error;
    EXPECT_EQ("dorvane: " + c.error + " (try --help)\n", result.err);
  }
  // The name spin.csv would lead to SPIN.ARM, which is the market file, so it cannot serve as a
  // stock. This message has no "(try --help)" after it.
  ChildExit spin =
      run(DORVANE_BIN, {"--import", "--index", "i.csv", "--arms", "a.csv", "spin.csv"});
  EXPECT_EQ(2, spin.status());
  EXPECT_EQ("dorvane: spin.csv: its name gives no ticker that a stock file can be named by\n",
            spin.err);
}

TEST(ImportAndCheck, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  ScratchDir dir;
  writeCsvFiles(dir);
  // Opening a FIFO for reading the ordinary way blocks until a writer comes, and there is none
  // here; /dev/zero below opens at once but never ends. A refusal has to come before the read, or
  // the run would time out.
  ASSERT_EQ(0, ::mkfifo("fifo.csv", 0600));
  std::filesystem::create_directory("dir.csv");
  const std::string notRegular = ": not a regular file (a FIFO, socket or device), so not read";
  struct Case {
    std::string stock;
    std::string error;
  };
  const Case cases[] = {
      {"fifo.csv", "fifo.csv" + notRegular},
      {"dir.csv", "dir.csv: a directory, not a CSV file"},
      {"/dev/zero", "/dev/zero" + notRegular},
  };
  for (const Case& c : cases) {
    ChildExit import =
        run(DORVANE_BIN, {"--import", "--index", "GSPC.csv", "--arms", "TRIN.csv", c.stock});
    EXPECT_FALSE(import.timedOut) << c.stock;
    EXPECT_EQ(1, import.status()) << c.stock;
    EXPECT_EQ("dorvane: " + c.error + "\ndorvane: nothing was written\n", import.err);
  }
  EXPECT_FALSE(dir.exists("SPIN.ARM"));

  // The check meets the same obstacle in place of its market file. It reports on standard output,
  // as it does for other files that are not ok.
  ASSERT_EQ(0, ::mkfifo("SPIN.ARM", 0600));
  ChildExit check = run(DORVANE_BIN, {"--check"});
  EXPECT_FALSE(check.timedOut);
  EXPECT_EQ(1, check.status());
  EXPECT_EQ("SPIN.ARM: a FIFO, not a data file\n", check.out);
}

TEST(ImportAndCheck, AHostileFieldIsCutAndReachesNoTerminal) {
  ScratchDir dir;
  writeCsvFiles(dir);
  // Control sequences that would set a terminal's title and clear its screen, followed by twenty
  // million digits: too much to echo in a message, and not fit to be printed raw.
  const std::string hostile = "\x1b]0;owned\x07\x1b[2J" + std::string(20'000'000, '9');
  dir.write("TRIN.csv", "Date,Close\n2024-03-01,\"" + hostile + "\"\n");
  dir.write("long.csv", "Date,Close," + hostile + "\n");
  // This line is short enough to be read, so its Close does reach the message, with the escape
  // character shown as a question mark.
  dir.write("ctl.csv", "Date,Open,High,Low,Close,Volume\n2024-03-01,1,2,1,\x1b[2J,100\n");
  ChildExit import = run(
      DORVANE_BIN, {"--import", "--index", "long.csv", "--arms", "TRIN.csv", "xyz.csv", "ctl.csv"});
  EXPECT_EQ(1, import.status());
  // The faults of three files are reported in one run, in the order index, ARMS, stocks. A line
  // beyond 4096 characters is named by its number only, and none of its text is quoted.
  EXPECT_EQ(
      "dorvane: long.csv line 1: longer than 4096 characters\n"
      "dorvane: TRIN.csv line 2: longer than 4096 characters\n"
      "dorvane: ctl.csv line 2: Close '?[2J' is not a number\n"
      "dorvane: nothing was written\n",
      import.err);

  dir.write("SPIN.ARM", "240301," + hostile + ",.75\r\n");
  ChildExit check = run(DORVANE_BIN, {"--check"});
  EXPECT_EQ(1, check.status());
  // The quoted field is cut at 40 characters: 14 for the sequences, with their three control
  // characters shown as question marks, and 26 nines, then the dots.
  EXPECT_EQ(
      "SPIN.ARM: line 1 field 2 '?]0;owned??[2J" + std::string(26, '9') + "...' is not a number\n",
      check.out);
}

// Three hundred stock files, imported over an older set of the same files, with
// the import killed when its journal is there (or, where the poll is too late,
// at its end): the next check makes one set of whatever the kill left.
TEST(ImportAndCheck, AKillAtAnyMomentLeavesASetTheNextCheckMakesWhole) {
  ScratchDir dir;
  writeCsvFiles(dir);
  std::vector<std::string> arguments = {"--import", "--index", "GSPC.csv", "--arms", "TRIN.csv"};
  const std::string stock = dir.read("xyz.csv");
  for (int s = 0; s < 300; ++s) {
    const std::string name = "s" + std::to_string(s) + ".csv";
    dir.write(name, stock);
    arguments.push_back(name);
  }
  // The older set has 20 days and the import to be killed brings all 30. A mixture of the two
  // would therefore show up in the check as files with different numbers of records.
  arguments.insert(arguments.begin() + 1, "--days=20");
  ASSERT_EQ(0, run(DORVANE_BIN, arguments).status());
  arguments.erase(arguments.begin() + 1);
  for (int trial = 0; trial < 6; ++trial) {
    testing_support::ChildProcess import(
        DORVANE_BIN, {.arguments = arguments, .timeout = std::chrono::seconds(60)});
    // Trials alternate between a kill at the journal and one while the new files are written.
    const std::string moment = trial % 2 == 0 ? "DORVANE.JNL" : "s150.ARM.new";
    // The poll also stops when the import has ended, so a trial in which the file is not seen does
    // not use up the whole minute.
    testing_support::waitFor([&] { return dir.exists(moment) || import.hasEnded(); },
                             std::chrono::seconds(60), std::chrono::milliseconds(1));
    import.signal(SIGKILL);
    import.wait();
    // The import is dead and waited for by now, so the check works alone on what it left. It has
    // to bring the files to one set, old or new, and report them all ok.
    ChildExit check = run(DORVANE_BIN, {"--check"});
    EXPECT_EQ(0, check.status()) << check.out.substr(0, 2000) << check.err;
    EXPECT_EQ("", check.err);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      // Leftovers would mean that the check judged the files without finishing or undoing the
      // broken import.
      EXPECT_FALSE(name.ends_with(".new") || name == "DORVANE.JNL") << name;
    }
    // Back to the older set for the next trial.
    arguments.insert(arguments.begin() + 1, trial % 4 < 2 ? "--days=20" : "--days=25");
    // The import must succeed here, which also shows that the directory is fit for normal use
    // after the repair.
    ASSERT_EQ(0, run(DORVANE_BIN, arguments).status());
    arguments.erase(arguments.begin() + 1);
  }
}

TEST(ImportAndCheck, HelpNamesTheModesAndTheirOptions) {
  ChildExit help = run(DORVANE_BIN, {"--help"});
  EXPECT_EQ(0, help.status());
  // Looks only for the option names, so the wording and layout of the help text may change freely.
  for (const char* option :
       {"--import", "--index", "--arms", "--days", "--skip-bad-rows", "--update", "--check"}) {
    EXPECT_NE(std::string::npos, help.out.find(option)) << option;
  }
}

}  // namespace
