/*
 * Feeds argument lists to readCommandLine() and looks at the command that comes back. Nothing is
 * carried out, so the files named need not exist. commandOf() builds the argv that main() would
 * get; one table covers the modes and messages, and two further tests look at the options that
 * --import and --update pass on.
 */
#include "appender/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace appender {
namespace {

using Mode = DorvaneCommand::Mode;

// Takes the words by value because argv needs writable characters that last through the call. The
// program's name goes in before any pointer is taken, as an insert may move the strings. The
// closing null is left out of the count, as it is for main().
DorvaneCommand commandOf(std::vector<std::string> words) {
  words.insert(words.begin(), "dorvane");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return readCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(DorvaneCommandLine, EachModeAndEachBadArgument) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::string error;
  };
  // Accepted lines expect an empty error. '--i' fits both --import and --index and is ambiguous.
  // 10001 and 561 lie one past the limit of their mode, and -3 shows that the word after --days is
  // taken as its value even with a dash in front.
  const Case cases[] = {
      {{}, Mode::Interactive, ""},
      {{"-h"}, Mode::Help, ""},
      {{"-V"}, Mode::Version, ""},
      {{"--check"}, Mode::Check, ""},
      {{"--import", "--index", "i.csv", "--arms", "a.csv", "s.csv"}, Mode::Import, ""},
      {{"--check", "--import"},
       Mode::BadArgument,
       "--check takes no other argument, not '--import'"},
      {{"--help", "extra"}, Mode::BadArgument, "--help takes no other argument, not 'extra'"},
      {{"--index", "i.csv", "s.csv"}, Mode::BadArgument, "--index goes with --import"},
      {{"--skip-bad-rows"}, Mode::BadArgument, "--skip-bad-rows goes with --import"},
      {{"--days=10"}, Mode::BadArgument, "--days goes with --import"},
      {{"s.csv"}, Mode::BadArgument, "unknown argument 's.csv'"},
      {{"--i", "x"}, Mode::BadArgument, "ambiguous option '--i'"},
      {{"--import", "--days", "10001", "--index", "i", "--arms", "a", "s"},
       Mode::BadArgument,
       "--days takes a whole number from 1 to 10000"},
      {{"--import", "--days", "-3", "--index", "i", "--arms", "a", "s"},
       Mode::BadArgument,
       "--days takes a whole number from 1 to 10000"},
      {{"--update", "--index", "i.csv", "--arms", "a.csv", "s.csv"}, Mode::Update, ""},
      {{"--update", "--days", "561", "--index", "i", "--arms", "a", "s"},
       Mode::BadArgument,
       "--days takes a whole number from 1 to 560 with --update"},
      {{"--update", "--import", "--index", "i", "--arms", "a", "s"},
       Mode::BadArgument,
       "--update goes without --import"},
      {{"--update", "--skip-bad-rows", "--index", "i", "--arms", "a", "s"},
       Mode::BadArgument,
       "--skip-bad-rows goes with --import"},
      {{"--update", "--arms", "a", "s"}, Mode::BadArgument, "--update needs --index INDEX.csv"},
      {{"--update", "--index", "i", "s"}, Mode::BadArgument, "--update needs --arms ARMS.csv"},
      {{"--update", "--index", "i", "--arms", "a"},
       Mode::BadArgument,
       "--update needs at least one STOCK.csv"},
  };
  for (const Case& c : cases) {
    const DorvaneCommand command = commandOf(c.arguments);
    EXPECT_EQ(c.mode, command.mode) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.error, command.error) << testing::PrintToString(c.arguments);
  }
}

// Mixes '--days=30' with '--arms a.csv' and puts options before --import itself; the stock files
// must keep the order typed.
TEST(DorvaneCommandLine, ImportTakesItsOptionsInAnyOrder) {
  const DorvaneCommand command = commandOf({"--days=30", "--skip-bad-rows", "--arms", "a.csv",
                                            "--import", "--index=i.csv", "fmc.csv", "hd.csv"});
  ASSERT_EQ(Mode::Import, command.mode) << command.error;
  EXPECT_EQ("i.csv", command.import.indexFile);
  EXPECT_EQ("a.csv", command.import.armsFile);
  EXPECT_EQ(30, command.import.days);
  EXPECT_TRUE(command.import.skipBadRows);
  EXPECT_EQ((std::vector<std::string>{"fmc.csv", "hd.csv"}), command.import.stockFiles);
  // The shortest line that --import accepts, to see the defaults.
  const DorvaneCommand plain = commandOf({"--import", "--index", "i", "--arms", "a", "s"});
  EXPECT_EQ(kDefaultImportDays, plain.import.days);
  EXPECT_FALSE(plain.import.skipBadRows);
}

TEST(DorvaneCommandLine, UpdateTakesItsOptionsInAnyOrder) {
  const DorvaneCommand command =
      commandOf({"--days=30", "--arms", "a.csv", "--update", "--index=i.csv", "fmc.csv", "hd.csv"});
  ASSERT_EQ(Mode::Update, command.mode) << command.error;
  EXPECT_EQ("i.csv", command.update.indexFile);
  EXPECT_EQ("a.csv", command.update.armsFile);
  EXPECT_EQ(30, command.update.days);
  EXPECT_EQ((std::vector<std::string>{"fmc.csv", "hd.csv"}), command.update.stockFiles);
  // With no --days an update has no count at all, where an import falls back on
  // kDefaultImportDays.
  EXPECT_FALSE(commandOf({"--update", "--index", "i", "--arms", "a", "s"}).update.days);
}

}  // namespace
}  // namespace appender
