/*
 * Runs runUpdate on made-up price files in a scratch directory and compares the .ARM files, the
 * summary and the error lines with what the fixture's day numbers predict. A test starts by
 * importing the first days, then replaces the CSV files with ones that reach further, runs the
 * update and reads the files back. Prices and dates depend only on the day's index, so the same
 * day gives the same row in whichever CSV it appears. File names are relative, so the scratch
 * directory has to be the current one during a run.
 */
#include "appender/update.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appender/check.h"
#include "predictor/tollan_run.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"

namespace appender {
namespace {

using testing_support::ScratchDir;

// Day i of the fixtures: the weekdays from Monday 3 January 2005 on.
int dateOf(int i) {
  // The table is built on the first call and kept. It holds days 0 to 699, and an index outside
  // that range is not checked; the tests reach day 600 at most. 700 weekdays are 140 weeks, which
  // end in September 2007.
  static const std::vector<int> dates = [] {
    std::vector<int> days;
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2005, month = 1, day = 3, weekday = 0;
    while (days.size() < 700) {
      if (weekday < 5) days.push_back(year * 10000 + month * 100 + day);
      // Weekday 0 is Monday, so 5 and 6 are the weekend: they move the calendar on without
      // entering the table.
      weekday = (weekday + 1) % 7;
      const int length = lengths[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
      if (++day > length) {
        day = 1;
        if (++month > 12) {
          month = 1;
          ++year;
        }
      }
    }
    return days;
  }();
  return dates[static_cast<std::size_t>(i)];
}

// The date field of day i as the stock line holds it.
std::string storedDate(int i) {
  char text[16];
  // Day 29 is 20050211; the remainder 50211 has lost the century and the year's leading zero, and
  // the width of 6 pads it to " 50211". Comparisons with the first six characters of a line need
  // that space.
  std::snprintf(text, sizeof text, "%6d", dateOf(i) % 1000000);
  return text;
}

std::string isoDate(int date) {
  char text[16];
  // 20050211 splits into 2005, then 200502 % 100 = 2 for the month, then 11, giving "2005-02-11".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

// Closes of the market files and prices of the stocks, `scale` times the
// fixture's, for the days from `first` to `last` (newest first, as data sites
// give them).
double indexOf(int i) { return 1200 + (i * 37 % 23) * 0.25; }
// The values run from 0.75 to 1.75 in steps of an eighth, as the index closes do from 1200 to
// 1205.5 in quarters, so four decimals print them without rounding.
double armsOf(int i) { return 0.75 + (i * 11 % 9) * 0.125; }

std::string closesCsv(int first, int last, double (*close)(int)) {
  std::string text = "Date,Close\n";
  // Both ends are included, so the text has last - first + 1 rows below its header.
  for (int i = last; i >= first; --i) {
    char line[64];
    std::snprintf(line, sizeof line, "%s,%.4f\n", isoDate(dateOf(i)).c_str(), close(i));
    text += line;
  }
  return text;
}

std::string stockCsv(int first, int last, double scale = 1) {
  std::string text = "Date,Open,High,Low,Close,Volume\n";
  for (int i = last; i >= first; --i) {
    // Day 29 at scale 1: 203 % 13 = 8 gives an open of 21.000 and 145 % 11 = 2 a close of 20.250.
    // The high is then 21.250 and the low 20.125, so the high lies above both and the low below
    // both. The margins are scaled too, which keeps the shape of the day the same at another
    // scale.
    const double open = (20 + (i * 7 % 13) * 0.125) * scale;
    const double close = (20 + (i * 5 % 11) * 0.125) * scale;
    char line[160];
    std::snprintf(line, sizeof line, "%s,%.3f,%.3f,%.3f,%.3f,%d\n", isoDate(dateOf(i)).c_str(),
                  open, std::max(open, close) + 0.25 * scale, std::min(open, close) - 0.125 * scale,
                  close, 10000 + 100 * i);
    text += line;
  }
  return text;
}

// Replaces the CSV files of an earlier call. A stock that is not listed keeps the CSV it has, so a
// test that wants other rows for one stock writes that file itself, at a scale or with days of its
// own.
void writeCsvs(const ScratchDir& dir, int first, int last, const std::vector<std::string>& stocks) {
  dir.write("index.csv", closesCsv(first, last, indexOf));
  dir.write("arms.csv", closesCsv(first, last, armsOf));
  for (const std::string& stock : stocks) dir.write(stock + ".csv", stockCsv(first, last));
}

// SPIN.ARM and the stock files of days 0 to days - 1, as the import writes them.
void importDays(const ScratchDir& dir, int days, const std::vector<std::string>& stocks) {
  writeCsvs(dir, 0, days - 1, stocks);
  ImportOptions options;
  options.indexFile = "index.csv";
  options.armsFile = "arms.csv";
  for (const std::string& stock : stocks) options.stockFiles.push_back(stock + ".csv");
  options.days = days;
  // A failed ASSERT leaves only this helper; the calling test goes on, with files that may be
  // missing.
  ASSERT_EQ(0, runImport(options).status);
}

// Leaves days and replaceStep unset, so the files keep the length they had and nothing interrupts
// the renames unless a test sets them.
UpdateOptions updateOf(const std::vector<std::string>& stocks) {
  UpdateOptions options;
  options.indexFile = "index.csv";
  options.armsFile = "arms.csv";
  for (const std::string& stock : stocks) options.stockFiles.push_back(stock + ".csv");
  return options;
}

std::string errorsOf(const ImportOutcome& outcome) {
  std::string text;
  // Each line gets its own line feed, so an outcome without errors gives "" and an expected text
  // must end in "\n".
  for (const std::string& line : outcome.errors) text += line + "\n";
  return text;
}

std::vector<std::string> checkLines() {
  std::vector<std::string> lines;
  // checkDirectory takes no path: the lines describe the directory that is current at the call.
  for (const FileCheck& check : checkDirectory()) lines.push_back(check.line());
  return lines;
}

TEST(Update, NewDaysGoToTheEndAndTheOldestGoSoThatEveryFileKeepsItsLength) {
  struct Case {
    int added;
    bool onlyLatestRows;
  };
  for (const Case c : {Case{1, false}, Case{3, false}, Case{3, true}}) {
    SCOPED_TRACE(std::to_string(c.added) + (c.onlyLatestRows ? " latest rows" : " full history"));
    ScratchDir dir;
    importDays(dir, 500, {"fmc", "ghv"});
    const std::vector<std::string> market = testing_support::crlfLines(dir.read("SPIN.ARM"));
    const std::vector<std::string> fmc = testing_support::crlfLines(dir.read("FMC.ARM"));
    // Starting at day 495 still overlaps the stored days, which end at 499; the result must not
    // depend on how much older history the CSV files carry.
    writeCsvs(dir, c.onlyLatestRows ? 495 : 0, 499 + c.added, {"fmc", "ghv"});
    const ImportOutcome outcome = runUpdate(updateOf({"fmc", "ghv"}));
    ASSERT_EQ(0, outcome.status) << errorsOf(outcome);
    EXPECT_EQ("", errorsOf(outcome));
    const std::string last = isoDate(dateOf(499 + c.added));
    // With 3 days added to days 0 to 499, the files hold days 3 to 502: as many go at the front as
    // come at the end.
    EXPECT_EQ("Days added: " + std::to_string(c.added) + ", " + isoDate(dateOf(500)) + " to " +
                  last + "; days dropped: " + std::to_string(c.added) +
                  "; SPIN.ARM and 2 stock files now hold 500 days, " + isoDate(dateOf(c.added)) +
                  " to " + last + "; the old files are kept as NAME.ARM.bak\n",
              outcome.summary);

    // The files are those an import of the latest 500 days writes.
    const std::vector<std::string> updatedMarket = testing_support::crlfLines(dir.read("SPIN.ARM"));
    const std::vector<std::string> updatedFmc = testing_support::crlfLines(dir.read("FMC.ARM"));
    ASSERT_EQ(500u, updatedMarket.size());
    ASSERT_EQ(500u, updatedFmc.size());
    EXPECT_EQ(500u, testing_support::crlfLines(dir.read("GHV.ARM")).size());
    EXPECT_EQ(market[static_cast<std::size_t>(c.added)], updatedMarket.front());
    EXPECT_EQ(fmc[static_cast<std::size_t>(c.added)], updatedFmc.front());
    EXPECT_EQ(fmc.back(), updatedFmc[499 - static_cast<std::size_t>(c.added)]);
    ScratchDir imported;
    // This import keeps all 500 + added days, so its first lines differ from the updated files'
    // and only the newest line is compared.
    importDays(imported, 500 + c.added, {"fmc"});
    const std::vector<std::string> importedFmc =
        testing_support::crlfLines(imported.read("FMC.ARM"));
    const std::vector<std::string> importedMarket =
        testing_support::crlfLines(imported.read("SPIN.ARM"));
    EXPECT_EQ(importedFmc.back(), updatedFmc.back());
    EXPECT_EQ(importedMarket.back(), updatedMarket.back());
    // The second scratch directory was made after the first, so the first has to be made current
    // again before its files are checked.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ((std::vector<std::string>{"SPIN.ARM: ok", "FMC.ARM: ok", "GHV.ARM: ok"}),
              checkLines());
  }
}

TEST(Update, DaysChooseHowManyDaysEveryFileKeeps) {
  struct Case {
    std::optional<int> days;
    std::size_t kept;
  };
  // Without --days the files keep what they held; never more than a run reads.
  const Case cases[] = {{std::nullopt, 30}, {20, 20}, {40, 33}, {1, 1}};
  // 30 stored days and 3 new ones make 33, which is why asking for 40 yields 33.
  for (const Case& c : cases) {
    ScratchDir dir;
    importDays(dir, 30, {"fmc"});
    writeCsvs(dir, 0, 32, {"fmc"});
    UpdateOptions options = updateOf({"fmc"});
    options.days = c.days;
    const ImportOutcome outcome = runUpdate(options);
    ASSERT_EQ(0, outcome.status) << errorsOf(outcome);
    const std::vector<std::string> lines = testing_support::crlfLines(dir.read("FMC.ARM"));
    ASSERT_EQ(c.kept, lines.size());
    EXPECT_EQ(c.kept, testing_support::crlfLines(dir.read("SPIN.ARM")).size());
    EXPECT_EQ(storedDate(32), lines.back().substr(0, 6));
    // The newest day is 32, so keeping 30 days makes day 3 the first and keeping one makes it day
    // 32 itself.
    EXPECT_EQ(storedDate(33 - static_cast<int>(c.kept)), lines.front().substr(0, 6));
  }
  // Files beyond the reach of a run are cut to it, with a new day or without.
  for (int last : {600, 599}) {
    ScratchDir dir;
    importDays(dir, 600, {"fmc"});
    // The CSV files start at day 590 to overlap the stored days 0 to 599; with 599 as the last day
    // they bring nothing new.
    writeCsvs(dir, 590, last, {"fmc"});
    const ImportOutcome outcome = runUpdate(updateOf({"fmc"}));
    ASSERT_EQ(0, outcome.status) << errorsOf(outcome);
    const std::vector<std::string> lines = testing_support::crlfLines(dir.read("FMC.ARM"));
    ASSERT_EQ(560u, lines.size());
    EXPECT_EQ(storedDate(last), lines.back().substr(0, 6));
    EXPECT_EQ(560u, testing_support::crlfLines(dir.read("SPIN.ARM")).size());
    // A find result of 0 means that the summary starts with the text. Without a new day, 600 - 560
    // = 40 days are still dropped, so a run that adds nothing can still have files to write.
    EXPECT_EQ(0u, outcome.summary.find(last == 600 ? "Days added: 1, "
                                                   : "Days added: 0; days "
                                                     "dropped: 40; "))
        << outcome.summary;
  }
}

TEST(Update, AFileThatLacksTheNewestDaysIsNamedAndTheOthersAreAdded) {
  ScratchDir dir;
  importDays(dir, 30, {"fmc", "ghv"});
  writeCsvs(dir, 25, 33, {"fmc"});
  // Stored days end at 29 and fmc.csv reaches 33, but ghv.csv stops at 31: days 30 and 31 are
  // common and get added, 32 and 33 are left out.
  dir.write("ghv.csv", stockCsv(25, 31));
  const ImportOutcome outcome = runUpdate(updateOf({"fmc", "ghv"}));
  ASSERT_EQ(0, outcome.status);
  EXPECT_EQ("ghv.csv has no row for " + isoDate(dateOf(32)) + ", " + isoDate(dateOf(33)) +
                ": those days are left out of every file\n",
            errorsOf(outcome));
  EXPECT_EQ(0u, outcome.summary.find("Days added: 2, ")) << outcome.summary;
  EXPECT_EQ(storedDate(31), testing_support::crlfLines(dir.read("GHV.ARM")).back().substr(0, 6));

  // Nothing new in every file: nothing is written, and the lag is named again.
  const std::string before = dir.read("SPIN.ARM");
  // SPIN.ARM now ends on day 31, as ghv.csv does, so the same CSV files have no further common day
  // to give.
  const ImportOutcome again = runUpdate(updateOf({"fmc", "ghv"}));
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(0u, again.summary.find("Days added: 0; ")) << again.summary;
  EXPECT_NE("", errorsOf(again));
  EXPECT_EQ(before, dir.read("SPIN.ARM"));
}

TEST(Update, RefusesAndWritesNothingWhenAFileWouldFallOutOfStep) {
  struct Case {
    std::string name;
    void (*prepare)(const ScratchDir&);
    std::vector<std::string> named;
    std::string error;
    // What dorvane --check then says of the stock file that was refused.
    std::string fmcCheck = "FMC.ARM: ok";
  };
  const Case cases[] = {
      {"a stock file that ends before SPIN.ARM",
       [](const ScratchDir& dir) {
         std::string text = dir.read("FMC.ARM");
         // A record is 56 characters plus CR and LF, so cutting 58 bytes removes exactly the last
         // day and leaves 29 whole lines.
         text.resize(text.size() - 58);
         dir.write("FMC.ARM", text);
       },
       {"fmc", "ghv"},
       "FMC.ARM ends on 50210, SPIN.ARM on 50211, so fmc.csv cannot update it\n"
       "nothing was written\n",
       "FMC.ARM: 29 records, SPIN.ARM 30"},
      {"a stock file here in step that is not named",
       [](const ScratchDir&) {},
       {"fmc"},
       "GHV.ARM is in step with SPIN.ARM but no price file of it is named: it would fall out of "
       "step (name its CSV file, or move it away)\nnothing was written\n"},
      {"a named stock file that is not here",
       [](const ScratchDir&) {},
       {"fmc", "ghv", "lit"},
       "LIT.ARM: not here, so lit.csv cannot update it\nnothing was written\n"},
      {"a price file with a bad row",
       [](const ScratchDir& dir) { dir.write("ghv.csv", dir.read("ghv.csv") + "2005-03-01,1\n"); },
       {"fmc", "ghv"},
       "ghv.csv line 35: missing field High\nnothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    importDays(dir, 30, {"fmc", "ghv"});
    // lit.csv is written although no LIT.ARM exists, so that the missing stock file is the reason
    // for the refusal and not a missing price file.
    writeCsvs(dir, 0, 32, {"fmc", "ghv", "lit"});
    // Runs after the CSV files are written, or they would overwrite its bad row, and before the
    // copies are taken, so that the comparison is with the files as the update found them.
    c.prepare(dir);
    const std::string market = dir.read("SPIN.ARM");
    const std::string fmc = dir.read("FMC.ARM");
    const std::string ghv = dir.read("GHV.ARM");
    const ImportOutcome outcome = runUpdate(updateOf(c.named));
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(c.error, errorsOf(outcome));
    EXPECT_EQ(market, dir.read("SPIN.ARM"));
    EXPECT_EQ(fmc, dir.read("FMC.ARM"));
    EXPECT_EQ(ghv, dir.read("GHV.ARM"));
    EXPECT_FALSE(dir.exists("SPIN.ARM.new"));
    EXPECT_EQ((std::vector<std::string>{"SPIN.ARM: ok", c.fmcCheck, "GHV.ARM: ok"}), checkLines());
  }
}

TEST(Update, ANamedStockFileThatIsAFifoIsRefusedWithoutWaiting) {
  ScratchDir dir;
  importDays(dir, 30, {"fmc"});
  writeCsvs(dir, 0, 32, {"fmc", "ghv"});
  // Opening a FIFO for reading blocks until a writer comes, and none does here: an update that
  // simply opened GHV.ARM would hang the test instead of failing it.
  ASSERT_EQ(0, ::mkfifo("GHV.ARM", 0600));
  const std::string market = dir.read("SPIN.ARM");
  const ImportOutcome outcome = runUpdate(updateOf({"fmc", "ghv"}));
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("GHV.ARM: not a regular file, so ghv.csv cannot update it\nnothing was written\n",
            errorsOf(outcome));
  EXPECT_EQ(market, dir.read("SPIN.ARM"));
}

TEST(Update, AFailedUpdateLeavesEveryFileAsItWas) {
  struct Case {
    std::string name;
    void (*prepare)(const ScratchDir&);
    std::function<void(std::size_t)> replaceStep;
    std::string errorStart;
    std::string errorEnd;
  };
  // The first case fails while the new texts are being written, before any rename; the second
  // fails halfway through the renames, where the files already replaced must be put back.
  const Case cases[] = {
      {"a new file that cannot be written",
       [](const ScratchDir& dir) { std::filesystem::create_directory(dir.path() / "GHV.ARM.new"); },
       {}, "GHV.ARM.new: ", "; nothing was written"},
      // Once SPIN.ARM and FMC.ARM are new, GHV.ARM's new text turns into a
      // directory, which cannot be renamed over its file.
      {"a rename that fails after two files were replaced", [](const ScratchDir&) {},
       [](std::size_t step) {
         // Step 2 comes after the second rename, when GHV.ARM.new is the one new text still
         // waiting.
         if (step != 2) return;
         std::filesystem::remove("GHV.ARM.new");
         std::filesystem::create_directories("GHV.ARM.new/inside");
       },
       "GHV.ARM: ", "; every file of the set is as it was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    importDays(dir, 30, {"fmc", "ghv"});
    writeCsvs(dir, 0, 32, {"fmc", "ghv"});
    c.prepare(dir);
    const std::string market = dir.read("SPIN.ARM");
    const std::string fmc = dir.read("FMC.ARM");
    const std::string ghv = dir.read("GHV.ARM");
    UpdateOptions options = updateOf({"fmc", "ghv"});
    options.replaceStep = c.replaceStep;
    const ImportOutcome outcome = runUpdate(options);
    EXPECT_EQ(1, outcome.status);
    // Only the start and end of the message are compared, which leaves the wording of the cause
    // between them open.
    ASSERT_EQ(1u, outcome.errors.size()) << errorsOf(outcome);
    EXPECT_EQ(0u, outcome.errors[0].find(c.errorStart)) << outcome.errors[0];
    EXPECT_TRUE(outcome.errors[0].ends_with(c.errorEnd)) << outcome.errors[0];
    EXPECT_EQ("", outcome.summary);
    EXPECT_EQ(market, dir.read("SPIN.ARM"));
    EXPECT_EQ(fmc, dir.read("FMC.ARM"));
    EXPECT_EQ(ghv, dir.read("GHV.ARM"));
    EXPECT_FALSE(dir.exists("SPIN.ARM.new"));
    // GHV.ARM.new is not checked: in both cases the test itself puts a directory there.
    EXPECT_FALSE(dir.exists("FMC.ARM.new"));
    EXPECT_FALSE(dir.exists("DORVANE.JNL"));
    EXPECT_EQ((std::vector<std::string>{"SPIN.ARM: ok", "FMC.ARM: ok", "GHV.ARM: ok"}),
              checkLines());
  }
}

TEST(Update, AKillDuringTheRenamesIsCompletedByTheNextUpdate) {
  // 0 kills with the journal written and no file renamed, 1 and 2 with one and two of the three
  // files renamed.
  for (std::size_t killedAt : {0, 1, 2}) {
    SCOPED_TRACE(killedAt);
    ScratchDir dir;
    importDays(dir, 30, {"fmc", "ghv"});
    writeCsvs(dir, 0, 31, {"fmc", "ghv"});
    // The child inherits a copy of the stdio buffers; emptying them first keeps pending output
    // from appearing twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends by the signal or by _exit, so it does not return into the test framework or
    // run the destructor that belongs to the parent's scratch directory.
    if (child == 0) {
      UpdateOptions options = updateOf({"fmc", "ghv"});
      options.replaceStep = [killedAt](std::size_t step) {
        if (step == killedAt) ::kill(::getpid(), SIGKILL);
      };
      runUpdate(options);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the update ended without being killed";

    // The next update makes the set whole first: its days are then all there.
    const ImportOutcome outcome = runUpdate(updateOf({"fmc", "ghv"}));
    ASSERT_EQ(0, outcome.status) << errorsOf(outcome);
    // Day 31 is the last in the CSV files, so "Days added: 0" shows that the interrupted set was
    // carried forward before the days were compared. That holds for a kill at step 0 too: a
    // written journal is completed, not undone.
    EXPECT_NE(std::string::npos, outcome.summary.find("Days added: 0; ")) << outcome.summary;
    for (const char* name : {"SPIN.ARM", "FMC.ARM", "GHV.ARM"}) {
      const std::vector<std::string> lines = testing_support::crlfLines(dir.read(name));
      ASSERT_EQ(30u, lines.size()) << name;
      // stoi skips the padding space and stops at the first character that is no digit, so it
      // reads just the date field, 50215 for day 31.
      EXPECT_EQ(dateOf(31) % 1000000, std::stoi(lines.back())) << name;
    }
    EXPECT_FALSE(dir.exists("DORVANE.JNL"));
  }
}

TEST(Update, PricesAdjustedSinceTheFileWasWrittenAreNamed) {
  ScratchDir dir;
  importDays(dir, 30, {"fmc", "ghv"});
  // A 2 for 1 split after the import halves every price of the history.
  writeCsvs(dir, 0, 31, {"fmc"});
  dir.write("ghv.csv", stockCsv(0, 31, 0.5));
  // Day 29 is the last stored day, the one whose close is compared: 20.250 in GHV.ARM against
  // 10.125 in the halved file.
  const double close = 20 + (29 * 5 % 11) * 0.125;
  char expected[400];
  std::snprintf(expected, sizeof expected,
                "GHV.ARM holds a close of %.3f for %s, ghv.csv %.3f: the prices have been "
                "adjusted since (a split?), so the new days do not follow the old; dorvane "
                "--import writes the history anew\n",
                close, isoDate(dateOf(29)).c_str(), close / 2);
  const ImportOutcome outcome = runUpdate(updateOf({"fmc", "ghv"}));
  EXPECT_EQ(0, outcome.status);
  // The whole text is compared, so fmc, whose prices did not change, must not be named. The new
  // days are added all the same, with status 0.
  EXPECT_EQ(expected, errorsOf(outcome));
  EXPECT_EQ(30u, testing_support::crlfLines(dir.read("GHV.ARM")).size());
}

TEST(Update, FilesWhoseLinesEndInLineFeedsKeepThem) {
  ScratchDir dir;
  importDays(dir, 30, {"fmc"});
  for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
    std::string text;
    // Rewrites the imported files with bare line feeds, so the update has to take the line ending
    // from the file it finds.
    for (const std::string& line : testing_support::crlfLines(dir.read(name))) text += line + "\n";
    dir.write(name, text);
  }
  writeCsvs(dir, 0, 31, {"fmc"});
  ASSERT_EQ(0, runUpdate(updateOf({"fmc"})).status);
  for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
    const std::string text = dir.read(name);
    EXPECT_EQ(std::string::npos, text.find('\r')) << name;
    // Two days come and two go, so 30 line feeds mean one per record, the last included; a line
    // joined to its neighbour would lower the count.
    EXPECT_EQ(30, std::count(text.begin(), text.end(), '\n')) << name;
  }
}

TEST(Update, PricesOfThousandsPredictTheChangesOfTheSameStockAtAThousandth) {
  ScratchDir dir;
  importDays(dir, 40, {"s"});
  dir.write("k.csv", stockCsv(0, 39, 1000));
  ImportOptions both;
  both.indexFile = "index.csv";
  both.armsFile = "arms.csv";
  both.stockFiles = {"s.csv", "k.csv"};
  both.days = 30;
  // Replaces the 40-day S.ARM with days 10 to 39 and writes K.ARM for the same days, so that both
  // stocks are in step with SPIN.ARM before the update.
  ASSERT_EQ(0, runImport(both).status);
  writeCsvs(dir, 0, 42, {"s"});
  // writeCsvs would give k the prices of s, so its file is written apart, at 1000 times the scale.
  dir.write("k.csv", stockCsv(0, 42, 1000));
  ASSERT_EQ(0, runUpdate(updateOf({"s", "k"})).status);
  const std::vector<std::string> lines = testing_support::crlfLines(dir.read("K.ARM"));
  ASSERT_EQ(30u, lines.size());
  // Prices of 20000 and more need more digits than those of 20, yet the record must keep its width
  // of 56 characters, in the imported lines and the added ones alike.
  for (const std::string& line : lines) EXPECT_EQ(56u, line.size()) << line;
  EXPECT_EQ(storedDate(42), lines.back().substr(0, 6));
  // Multiplying all prices by 1000 leaves relative changes as they are, so the two runs must agree
  // on them; an empty text means that no difference was found.
  EXPECT_EQ("", testing_support::differentChanges(testing_support::runResult("S"),
                                                  testing_support::runResult("K")));
}

}  // namespace
}  // namespace appender
