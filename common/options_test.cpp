/*
 * Checks how command lines are read, refused and queried, and what printing help and version
 * returns. readWords turns a list of words into argc and argv for readOptions with the table
 * kSpecs; optionsOf flattens the result into one string, so that a case compares options, values,
 * operands and their order at once. The last test prints to device files instead, for a failing
 * and a working stream.
 */
#include "common/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace common {
namespace {

// import and index both begin with i, which makes --i ambiguous, while --vers can only be version.
constexpr OptionSpec kSpecs[] = {
    {"help", 'h'}, {"version", 'V'}, {"import"}, {"index", 0, true}, {"days", 0, true}, {"csv"},
};

// The words are taken by value because argv needs writable characters that outlive the call. The
// program name goes in before any pointer is taken, since the insertion moves the strings; the
// closing null is not counted in argc, as in main.
OptionsRead readWords(std::vector<std::string> words) {
  words.insert(words.begin(), "program");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return readOptions(static_cast<int>(words.size()), argv.data(), kSpecs);
}

// An empty value leaves out the equals sign, so --index= before s.csv gives "index; s.csv".
std::string optionsOf(const CommandLine& line) {
  std::string text;
  for (const CommandLine::Given& given : line.options) {
    text += std::string(given.name) + (given.value.empty() ? "" : "=" + given.value) + ";";
  }
  for (const std::string& operand : line.operands) text += " " + operand;
  return text;
}

TEST(Options, ReadsLongShortShortenedAndValuedOptionsUpToTheOperands) {
  struct Case {
    std::vector<std::string> words;
    std::string read;
  };
  const Case cases[] = {
      {{}, ""},
      {{"-h"}, "help;"},
      {{"-hV"}, "help;version;"},
      {{"--version"}, "version;"},
      {{"--vers"}, "version;"},
      {{"--index", "i.csv", "--days=30"}, "index=i.csv;days=30;"},
      {{"--import", "a.csv", "--csv"}, "import; a.csv --csv"},
      {{"--import", "--", "--csv"}, "import; --csv"},
      {{"-", "x"}, " - x"},
      {{"--index=", "s.csv"}, "index; s.csv"},
  };
  for (const Case& c : cases) {
    const OptionsRead read = readWords(c.words);
    EXPECT_EQ("", read.error) << testing::PrintToString(c.words);
    EXPECT_EQ(c.read, optionsOf(read.line)) << testing::PrintToString(c.words);
  }
}

TEST(Options, EachRefusalNamesTheArgument) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const Case cases[] = {
      {{"--jobs"}, "unknown option '--jobs'"},
      {{"--jobs=4", "x"}, "unknown option '--jobs=4'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--i", "x"}, "ambiguous option '--i'"},
      {{"--index"}, "--index needs a value"},
      {{"--csv=yes"}, "--csv takes no value"},
      {{"--help=all"}, "--help takes no value"},
      {{"--csv", "--bogus", "--jobs"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error, readWords(c.words).error) << testing::PrintToString(c.words);
  }
}

TEST(Options, ValueIsTheLastGivenAndAnOptionAloneHasNothingBeside) {
  const CommandLine line = readWords({"--days", "3", "--csv", "--days", "4", "FMC"}).line;
  EXPECT_EQ("4", line.value("days"));
  EXPECT_EQ(std::nullopt, line.value("index"));
  EXPECT_TRUE(line.has("csv"));
  EXPECT_FALSE(line.has("help"));
  EXPECT_EQ("--csv takes no other argument, not '--days'", line.aloneError("csv"));
  EXPECT_EQ("--help takes no other argument, not 'extra'",
            readWords({"--help", "extra"}).line.aloneError("help"));
  // The letter and the long name are one option, so giving both still counts as alone.
  EXPECT_EQ(std::nullopt, readWords({"-h", "--help"}).line.aloneError("help"));
}

TEST(Options, HelpAndVersionThatCannotBeWrittenFail) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Text this short fits the stream's buffer, so the full device can give status 1 only when the
  // call itself flushes.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(nullptr, full);
  EXPECT_EQ(1, printHelp("tollan", "Usage: tollan\n", full));
  EXPECT_EQ(1, printVersion("tollan", full));
  std::fclose(full);
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(nullptr, null);
  EXPECT_EQ(0, printHelp("tollan", "Usage: tollan\n", null));
  EXPECT_EQ(0, printVersion("tollan", null));
  std::fclose(null);
}

}  // namespace
}  // namespace common
