/*
 * Checks how argument lists become a TollanCommand, without running any command. Each test passes
 * its words through commandOf, which builds an argv and calls readCommandLine, and then compares
 * the mode, the error text or the fields of the batch request. Tables of cases cover modes,
 * messages and sort orders; the tests of tickers and charts look at single fields.
 */
#include "predictor/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace predictor {
namespace {

using Mode = TollanCommand::Mode;

// The words are taken by value because argv needs writable characters. The pointers stay valid for
// the call, since the vector no longer grows once they are collected. The closing null pointer is
// not counted in argc, as in main.
TollanCommand commandOf(std::vector<std::string> words) {
  words.insert(words.begin(), "tollan");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return readCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(TollanCommandLine, EachModeAndEachBadArgument) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::string error;
  };
  // Reading options stops at the first operand: in "FMC --run" the second word is an operand too,
  // so no mode is chosen and FMC is reported. An unknown option is reported even beside a valid
  // --run.
  const Case cases[] = {
      {{}, Mode::Interactive, ""},
      {{"--help"}, Mode::Help, ""},
      {{"-h"}, Mode::Help, ""},
      {{"--version"}, Mode::Version, ""},
      {{"-V"}, Mode::Version, ""},
      {{"--run"}, Mode::Run, ""},
      {{"FMC"}, Mode::BadArgument, "unknown argument 'FMC'"},
      {{"--bogus"}, Mode::BadArgument, "unknown option '--bogus'"},
      {{"--help", "--version"},
       Mode::BadArgument,
       "--help takes no other argument, not '--version'"},
      {{"--run", "--help"}, Mode::BadArgument, "--help takes no other argument, not '--run'"},
      {{"--csv"}, Mode::BadArgument, "--csv goes with --run"},
      {{"--csv", "FMC"}, Mode::BadArgument, "--csv goes with --run"},
      {{"--run", "--bogus"}, Mode::BadArgument, "unknown option '--bogus'"},
      {{"--run", "--csv", "-x"}, Mode::BadArgument, "unknown option '-x'"},
      {{"FMC", "--run"}, Mode::BadArgument, "unknown argument 'FMC'"},
      {{"--run", "--sort", "hits"}, Mode::Run, ""},
      {{"--run", "--sort", "Hits"},
       Mode::BadArgument,
       "--sort takes hits, error, ratio or ticker, not 'Hits'"},
      {{"--run", "--sort"}, Mode::BadArgument, "--sort needs a value"},
      {{"--sort", "error"}, Mode::BadArgument, "--sort goes with --run"},
  };
  for (const Case& c : cases) {
    const TollanCommand command = commandOf(c.arguments);
    EXPECT_EQ(c.mode, command.mode) << testing::PrintToString(c.arguments);
    // Good lines must leave the error empty, so it is compared for every case.
    EXPECT_EQ(c.error, command.error) << testing::PrintToString(c.arguments);
  }
}

TEST(TollanCommandLine, RunTakesTheTickersAfterItsOptions) {
  const TollanCommand both = commandOf({"--csv", "--run", "fmc", "--", "HD"});
  EXPECT_EQ(Mode::Run, both.mode);
  EXPECT_TRUE(both.batch.csv);
  // Here "--" comes after the first operand and is kept as a ticker; below it comes before any
  // operand, ends the options and is dropped, which lets "-X" through as a ticker.
  EXPECT_EQ((std::vector<std::string>{"fmc", "--", "HD"}), both.batch.tickers);
  const TollanCommand afterEnd = commandOf({"--run", "--", "-X"});
  EXPECT_FALSE(afterEnd.batch.csv);
  EXPECT_EQ((std::vector<std::string>{"-X"}), afterEnd.batch.tickers);
}

TEST(TollanCommandLine, ChartAndChartsTakeTheirPictures) {
  const TollanCommand chart = commandOf(
      {"--chart", "fmc", "--records", "100", "--last=300", "--no-oscillator", "-o", "x.png"});
  EXPECT_EQ(Mode::Chart, chart.mode) << chart.error;
  EXPECT_EQ((std::vector<std::string>{"fmc"}), chart.batch.tickers);
  EXPECT_FALSE(chart.batch.table);
  // The later lines dereference the optional, so the test must stop here when it is empty.
  ASSERT_TRUE(chart.batch.charts);
  EXPECT_EQ("x.png", chart.batch.charts->file);
  EXPECT_EQ("", chart.batch.charts->directory);
  // No --scale was given, so this is the default; the line with "--scale 1" below shows it
  // replaced.
  EXPECT_EQ(2, chart.batch.charts->scale);
  EXPECT_EQ(100, chart.batch.charts->answers.records);
  EXPECT_EQ(300, chart.batch.charts->answers.lastRecord);
  EXPECT_FALSE(chart.batch.charts->answers.oscillator);

  const TollanCommand plain = commandOf({"--chart", "CC", "--output", "cc.png", "--scale", "1"});
  ASSERT_TRUE(plain.batch.charts);
  EXPECT_EQ(1, plain.batch.charts->scale);
  // Empty means not given, which leaves the number of records to the run.
  EXPECT_FALSE(plain.batch.charts->answers.records);
  EXPECT_TRUE(plain.batch.charts->answers.oscillator);

  const TollanCommand batch = commandOf({"--run", "--charts", "out", "CC", "HD"});
  EXPECT_EQ(Mode::Run, batch.mode) << batch.error;
  EXPECT_TRUE(batch.batch.table);
  ASSERT_TRUE(batch.batch.charts);
  EXPECT_EQ("out", batch.batch.charts->directory);
  EXPECT_EQ(2, batch.batch.charts->scale);
  // Without --charts the request holds no charts at all, rather than charts with an empty
  // directory.
  EXPECT_FALSE(commandOf({"--run"}).batch.charts);
}

TEST(TollanCommandLine, SortChoosesTheOrderOfTheTable) {
  struct Case {
    std::vector<std::string> arguments;
    BatchOrder order;
  } cases[] = {
      {{"--run"}, BatchOrder::AverageRatio},
      {{"--run", "--sort", "hits"}, BatchOrder::Hits},
      {{"--run", "--sort=error"}, BatchOrder::Error},
      {{"--sort", "ratio", "--run", "FMC"}, BatchOrder::Ratio},
      {{"--run", "--sort", "hits", "--sort", "ticker"}, BatchOrder::Ticker},
  };
  for (const Case& c : cases) {
    const TollanCommand command = commandOf(c.arguments);
    EXPECT_EQ(Mode::Run, command.mode) << command.error;
    EXPECT_EQ(c.order, command.batch.order) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace predictor
