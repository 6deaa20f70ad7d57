/*
 * Checks which names in a directory count as stock files or tickers, the message for a missing
 * one, and how inputs are recognized under other names. The directory tests fill a ScratchDir and
 * then call functions that look up relative names, so they depend on that directory being the
 * current one. Names, file types and links decide the results, not contents.
 */
#include "common/stock_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace common {
namespace {

TEST(StockFiles, TheArmFilesOfTheDirectoryButTheMarketFile) {
  testing_support::ScratchDir dir;
  // x.arm fails by its ending in small letters, .ARM by having nothing before the ending, and BAD
  // NAME.ARM by its blank.
  for (const char* name : {"SPIN.ARM", "FMC.ARM", "CC.ARM", "low.ARM", "FMC.ARM.bak", "FMC.DAT",
                           ".ARM", "x.arm", "BAD NAME.ARM"}) {
    dir.write(name, "");
  }
  std::filesystem::create_directory(dir.path() / "DIR.ARM");
  // A link counts as what it leads to: a file, a directory, nothing.
  std::filesystem::create_symlink("CC.ARM", dir.path() / "LINKED.ARM");
  std::filesystem::create_symlink("DIR.ARM", dir.path() / "TODIR.ARM");
  std::filesystem::create_symlink("NONE.ARM", dir.path() / "GONE.ARM");
  EXPECT_EQ((std::vector<std::string>{"CC.ARM", "FMC.ARM", "LINKED.ARM", "low.ARM"}),
            stockFileNames());
}

TEST(StockFiles, TheTickerIsTheNameWithoutItsExtension) {
  EXPECT_EQ("FMC", tickerOf("FMC.ARM"));
  EXPECT_EQ("BRK.B", tickerOf("BRK.B.ARM"));
  EXPECT_EQ("FMC", tickerOf("FMC"));
  EXPECT_EQ("BRK.B", tickerOf(stockFileOf("BRK.B")));
  EXPECT_EQ("FMC.ARM", stockFileOf("FMC"));
  EXPECT_EQ("FMC.DAT", resultFileOf("FMC"));
}

TEST(StockFiles, TickersHereAreThoseATypedTickerOpens) {
  testing_support::ScratchDir dir;
  for (const char* name : {"SPIN.ARM", "FMC.ARM", "CC.ARM", "low.ARM", "Mixed.ARM", "BRK.B.ARM"}) {
    dir.write(name, "");
  }
  // GONE is in capitals, so only its missing target keeps it out; low and Mixed differ from their
  // capitals.
  std::filesystem::create_symlink("MISSING.ARM", dir.path() / "GONE.ARM");
  EXPECT_EQ((std::vector<std::string>{"BRK.B", "CC", "FMC"}), stockTickersHere());
}

TEST(StockFiles, MissingFileMessageNamesAsManyTickersAsFit) {
  const std::vector<std::string> three = {"CC", "FMC", "HD"};
  struct Case {
    std::vector<std::string> tickers;
    std::size_t maxLength;
    std::string message;
  };
  // The text before the first ticker has 47 characters and the three tickers add 11, so 58 holds
  // all. At 57, CC and FMC with the mark would need 59, so CC alone stays, taking 54; at 53 no
  // ticker is left and the mark loses its comma and blank.
  const Case cases[] = {
      {three, 159, "No stock file XYZ.ARM here; the files here are CC, FMC, HD"},
      {three, 58, "No stock file XYZ.ARM here; the files here are CC, FMC, HD"},
      {three, 57, "No stock file XYZ.ARM here; the files here are CC, ..."},
      {three, 54, "No stock file XYZ.ARM here; the files here are CC, ..."},
      {three, 53, "No stock file XYZ.ARM here; the files here are ..."},
      {{}, 159, "No stock file XYZ.ARM here, and no other stock file either."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLength);
    EXPECT_EQ(c.message, noStockFileMessage("XYZ.ARM", c.tickers, c.maxLength));
  }
}

TEST(StockFiles, InputFilesAreFoundThroughSymbolicAndHardLinks) {
  testing_support::ScratchDir dir;
  for (const char* name : {"SPIN.ARM", "FMC.ARM", "BAD NAME.ARM", "FMC.DAT"}) dir.write(name, "1");
  std::filesystem::create_symlink("SPIN.ARM", dir.path() / "LINK.DAT");
  std::filesystem::create_hard_link(dir.path() / "FMC.ARM", dir.path() / "HARD.DAT");
  std::filesystem::create_hard_link(dir.path() / "BAD NAME.ARM", dir.path() / "ODD.DAT");
  // A link to the market file under a stock file's name still names the market file.
  std::filesystem::create_symlink("SPIN.ARM", dir.path() / "ALSO.ARM");
  // Inputs are remembered by device and inode at this point. NEW.ARM is made later yet found,
  // because it shares the inode of FMC.ARM; ALSO.ARM gives SPIN.ARM because the market file is
  // entered first and a second name for one file is dropped.
  const InputFiles inputs;
  std::filesystem::create_hard_link(dir.path() / "FMC.ARM", dir.path() / "NEW.ARM");
  struct Case {
    const char* name;
    const char* input;
  };
  const Case cases[] = {
      {"LINK.DAT", "SPIN.ARM"}, {"HARD.DAT", "FMC.ARM"}, {"ODD.DAT", "BAD NAME.ARM"},
      {"ALSO.ARM", "SPIN.ARM"}, {"FMC.ARM", "FMC.ARM"},  {"FMC.DAT", ""},
      {"NONE.DAT", ""},         {"NEW.ARM", "FMC.ARM"}};
  for (const Case& c : cases) EXPECT_EQ(c.input, inputs.sameFileAs(c.name)) << c.name;
  EXPECT_TRUE(fileExists("LINK.DAT"));
  EXPECT_FALSE(fileExists("NONE.DAT"));
  // The lookup follows the link, so one that leads nowhere counts as not there.
  std::filesystem::create_symlink("NONE.DAT", dir.path() / "DANGLING.ARM");
  EXPECT_FALSE(fileExists("DANGLING.ARM"));
}

}  // namespace
}  // namespace common
