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
  for (const char* name : {"SPIN.ARM", "FMC.ARM", "CC.ARM", "low.ARM", "FMC.ARM.bak", "FMC.DAT",
                           ".ARM", "x.arm", "BAD NAME.ARM"}) {
    dir.write(name, "");
  }
  std::filesystem::create_directory(dir.path() / "DIR.ARM");
  EXPECT_EQ((std::vector<std::string>{"CC.ARM", "FMC.ARM", "low.ARM"}), stockFileNames());
}

TEST(StockFiles, TheTickerIsTheNameWithoutItsExtension) {
  EXPECT_EQ("FMC", tickerOf("FMC.ARM"));
  EXPECT_EQ("BRK.B", tickerOf("BRK.B.ARM"));
  EXPECT_EQ("FMC", tickerOf("FMC"));
}

}  // namespace
}  // namespace common
