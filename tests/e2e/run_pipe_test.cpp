#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"

namespace {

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
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/data/sample")) {
    if (entry.path().extension() == ".ARM") {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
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

TEST(RunThroughPipe, MissingStockFileStopsWithStatusOne) {
  testing_support::ScratchDir dir;
  std::string transcript;
  EXPECT_EQ(1, runWithKeys("2\nXYZ\n", transcript));
  EXPECT_NE(std::string::npos, transcript.find("File not found in module Tollan   at address "));
  EXPECT_EQ(std::string::npos, transcript.find("Hit any key"));
  EXPECT_FALSE(dir.exists("XYZ.DAT"));
}

}  // namespace
