#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

constexpr std::chrono::seconds kTimeout{60};

// The lines of a file in the scratch directory, which must end in CR LF.
std::vector<std::string> fileLines(const testing_support::ScratchDir& dir,
                                   const std::string& name) {
  const std::string bytes = dir.read(name);
  EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << name;
  return testing_support::crlfLines(bytes);
}

// Runs the real binary with the keys on standard input, read from a file in
// the current directory; returns the exit status and keeps the transcript,
// standard error included.
int runWithKeys(const std::string& keys, std::string& transcript) {
  std::ofstream("keys.txt", std::ios::binary) << keys;
  testing_support::ChildExit run = testing_support::runChild(
      TOLLAN_BIN,
      {.inputFile = "keys.txt", .errorsToOutput = true, .timeout = std::chrono::seconds(60)});
  transcript = run.out;
  return run.status();
}

TEST(RunThroughPipe, SampleRunLeavesCompleteResultAndDumpFiles) {
  testing_support::ScratchDir dir;
  testing_support::copySampleData(dir.path());
  std::string transcript;
  // Choice 2, the ticker, the start key, the summary key, Q at the chart,
  // N at the listing question, then 4 to quit.
  int status = runWithKeys("2\nfmc\n  q\nN4\n", transcript);
  EXPECT_EQ(0, status);
  std::size_t days = fileLines(dir, "SPIN.ARM").size();
  ASSERT_GT(days, 300u);
  std::string result = dir.read("FMC.DAT");
  const std::vector<std::string> resultLines = fileLines(dir, "FMC.DAT");
  EXPECT_EQ(days - 18, resultLines.size());
  EXPECT_EQ("19,", result.substr(0, 3));
  EXPECT_EQ("\r\n", result.substr(result.size() - 2));
  EXPECT_EQ(9u, fileLines(dir, "V6C9.DAT").size());
  EXPECT_EQ(9u, fileLines(dir, "V2C9.DAT").size());
  EXPECT_NE(std::string::npos,
            transcript.find("Average p for " + std::to_string(days - 18) + " sets"));
  // Every result line is six plain numbers in the list form.
  std::regex line("(" + std::string(R"(-?(\d+\.?\d*|\.\d+)(E[-+]\d\d)?)") + ",){5}" +
                  R"(-?(\d+\.?\d*|\.\d+)(E[-+]\d\d)?)");
  for (const std::string& text : resultLines) EXPECT_TRUE(std::regex_match(text, line)) << text;
}

// Lines wait in memory while the days run, but once the run waits for a key
// its files are whole: a run killed at its summary leaves all of them.
TEST(RunThroughPipe, RunKilledAtItsSummaryLeavesItsFilesWhole) {
  testing_support::ScratchDir dir;
  for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/" + name, dir.path() / name);
  }
  // Files of an earlier, longer run: none of them may be left behind.
  for (const char* name : {"FMC.DAT", "V6C9.DAT", "V2C9.DAT"}) {
    dir.write(name, std::string(100000, 'x'));
  }
  testing_support::ChildProcess tollan(TOLLAN_BIN, {.interactive = true, .errorsToOutput = true});
  ASSERT_TRUE(tollan.started());
  tollan.send("2\nfmc\n ");
  ASSERT_TRUE(testing_support::waitFor(
      [&] { return tollan.outputSoFar().find("Next day: ") != std::string::npos; }, kTimeout))
      << tollan.outputSoFar();
  tollan.signal(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, tollan.wait().status());
  for (const std::string name : {"FMC.DAT", "V6C9.DAT", "V2C9.DAT"}) {
    const std::string goldenName = name == "FMC.DAT" ? name : "FMC." + name;
    std::ifstream golden(std::string(SOURCE_DIR) + "/tests/golden/runs/" + goldenName,
                         std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(expected.str(), dir.read(name)) << name;
  }
}

// The transcript of a run shows the day counter once, as it stands at the
// end, and ends with the prediction for the next day, which agrees with the
// last result line.
TEST(RunThroughPipe, TranscriptShowsTheDayCounterOnceAndEndsWithTheNextDay) {
  testing_support::ScratchDir dir;
  for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/" + name, dir.path() / name);
  }
  testing_support::ChildExit run =
      testing_support::runChild(TOLLAN_BIN, {.input = "2\nfmc\n  q\nN4\n", .timeout = kTimeout});
  ASSERT_EQ(0, run.status());
  const std::size_t days = fileLines(dir, "SPIN.ARM").size();
  std::vector<std::string> lines;
  std::istringstream transcript(run.out);
  for (std::string line; std::getline(transcript, line);) lines.push_back(line);
  std::size_t counterLines = 0;
  for (const std::string& line : lines) {
    if (line.find("DAYS (starting with N=1)=") == std::string::npos) continue;
    ++counterLines;
    EXPECT_EQ("DAYS (starting with N=1)= " + std::to_string(days), line);
  }
  EXPECT_EQ(1u, counterLines);
  EXPECT_LT(lines.size(), 150u);

  // N, date, Price, Per.diff, ...: the next day is Price moved by Per.diff.
  const std::vector<std::string> results = fileLines(dir, "FMC.DAT");
  ASSERT_FALSE(results.empty());
  std::vector<double> fields;
  std::istringstream last(results.back());
  for (std::string field; std::getline(last, field, ',');) fields.push_back(std::stod(field));
  ASSERT_EQ(6u, fields.size());
  char expected[80];
  std::snprintf(expected, sizeof expected, "Next day: average price %.2f, %s%.2f %%",
                fields[2] * (1 + fields[3] / 100), fields[3] > 0 ? "+" : "", fields[3]);
  EXPECT_EQ(expected, lines.back());
}

// Input that ends in the middle of a dialogue exits with status 1 and one
// line on standard error; at the menu it is a normal end.
TEST(RunThroughPipe, InputCutShortInADialogueEndsWithStatusOneAndSaysWhere) {
  struct Case {
    const char* keys;
    int status;
    const char* error;  // the line on standard error, or empty
  };
  const Case cases[] = {
      {"2\nXYZ\n", 1,
       "tollan: input ended in the middle of a dialogue, at \"Enter one(FMC, GHV, CNF, SHN, LIT, "
       "DGN) stock ticker symbol.\"\n"},
      {"2\nFMC\n  100\n", 1,
       "tollan: input ended in the middle of a dialogue, at \"ENTER THE LAST RECORD NUMBER TO BE "
       "PLOTTED\"\n"},
      {"2\nFMC\n  q\nN", 0, ""},
      {"7\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ScratchDir dir;
    for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
      std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/" + name,
                                 dir.path() / name);
    }
    testing_support::ChildExit run = testing_support::runChild(
        TOLLAN_BIN, {.input = c.keys, .timeout = std::chrono::seconds(60)});
    EXPECT_EQ(c.status, run.status());
    EXPECT_EQ(c.error, run.err);
  }
}

TEST(RunThroughPipe, MissingStockFileIsNamedAndNothingIsWritten) {
  testing_support::ScratchDir dir;
  std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/SPIN.ARM",
                             dir.path() / "SPIN.ARM");
  std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/CC.ARM",
                             dir.path() / "CC.ARM");
  std::string transcript;
  EXPECT_EQ(1, runWithKeys("2\nXYZ\n", transcript));
  EXPECT_NE(std::string::npos,
            transcript.find("No stock file XYZ.ARM here; the files here are CC"));
  EXPECT_EQ(std::string::npos, transcript.find(" in module "));
  EXPECT_FALSE(dir.exists("XYZ.DAT"));
}

TEST(RunThroughPipe, EnterAloneAtTheTickerGoesBackToTheMenu) {
  testing_support::ScratchDir dir;
  for (const char* name : {"SPIN.ARM", "FMC.ARM"}) {
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/sample/" + name, dir.path() / name);
  }
  testing_support::ChildExit run =
      testing_support::runChild(TOLLAN_BIN, {.input = "2\n\n4\n", .timeout = kTimeout});
  EXPECT_EQ(0, run.status()) << run.out;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string::npos, run.out.find("Bad file name"));
  const std::size_t first = run.out.find("What number will it be?");
  ASSERT_NE(std::string::npos, first) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("What number will it be?", first + 1)) << run.out;
  EXPECT_FALSE(dir.exists("FMC.DAT"));
}

TEST(RunThroughPipe, DateMismatchNamesBothFilesTheDayAndBothDates) {
  testing_support::ScratchDir dir;
  dir.write("SPIN.ARM", "930101,450,1\r\n930102,451,1\r\n930103,452,1\r\n");
  dir.write("FMC.ARM",
            "930101 20 21 19 20 100\r\n930105 20 21 19 20 100\r\n"
            "930106 20 21 19 20 100\r\n");
  testing_support::ChildExit run =
      testing_support::runChild(TOLLAN_BIN, {.input = "2\nfmc\n \n", .timeout = kTimeout});
  EXPECT_EQ(1, run.status());
  EXPECT_NE(std::string::npos,
            run.out.find("DATE SEQUENCE ERROR at day 2: FMC.ARM has 930105, SPIN.ARM 930102\n"))
      << run.out;
}

// A stop's notice goes to standard error as well as into the transcript.
TEST(RunThroughPipe, StopNoticeAlsoGoesToStandardError) {
  testing_support::ScratchDir dir;
  dir.write("SPIN.ARM", "930101,450,1\r\n930102,451,1\r\n");
  dir.write("FMC.ARM", "930101 20 21 19 20 100\r\n930105 20 21 19 20 100\r\n");
  testing_support::ChildExit run =
      testing_support::runChild(TOLLAN_BIN, {.input = "2\nfmc\n \n", .timeout = kTimeout});
  EXPECT_EQ(1, run.status());
  const std::regex notice("STOP in module Tollan   at address [0-9A-F]{4}:[0-9A-F]{4}\n");
  EXPECT_TRUE(std::regex_match(run.err, notice)) << run.err;
  EXPECT_NE(std::string::npos, run.out.find(run.err));
}

}  // namespace
