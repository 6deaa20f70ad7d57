// Two runs in progress at once, each with its own state and files, write the
// same bytes as the same two runs one after the other: nothing of a run lives
// outside the state and the files it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/program.h"
#include "predictor/run.h"
#include "predictor/tollan_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using testing_support::ScratchDir;

const std::filesystem::path kSample = std::filesystem::path(SOURCE_DIR) / "data/sample";

struct Outputs {
  std::string first, second, v6, v2;
};

void copySample(const ScratchDir& dir) {
  for (const char* name : {"SPIN.ARM", "FMC.ARM", "CC.ARM"}) {
    testing_support::copyFileInto(dir, kSample / name);
  }
}

Outputs oneAfterTheOther() {
  ScratchDir dir;
  copySample(dir);
  testing_support::InProcessRun fmc("FMC");
  testing_support::InProcessRun cc("CC");
  EXPECT_EQ(0, fmc.status);
  EXPECT_EQ(0, cc.status);
  return {dir.read("FMC.DAT"), dir.read("CC.DAT"), dir.read("V6C9.DAT"), dir.read("V2C9.DAT")};
}

TEST(RunConcurrent, TwoRunsAtOnceWriteTheBytesOfTwoRunsInTurn) {
  const Outputs expected = oneAfterTheOther();
  ASSERT_FALSE(expected.first.empty());

  ScratchDir dir;
  copySample(dir);
  auto fmc = std::make_unique<RunState>();
  auto cc = std::make_unique<RunState>();
  DayEnd fmcEnd = DayEnd::Next;
  DayEnd ccEnd = DayEnd::Next;
  platform::ScriptedDriver driver;
  driver.redirected(true);
  int status = common::runProgram(driver, nullptr, "Tollan  ", [&](common::Files&) {
    common::Files fmcFiles;
    common::Files ccFiles;
    openStockFiles(fmcFiles, *fmc, "FMC");
    openMarketFile(fmcFiles);
    openStockFiles(ccFiles, *cc, "CC");
    openMarketFile(ccFiles);
    // Day by day in turn, each run as far as its data go.
    for (std::int16_t n = 1; n <= kMaxDays; ++n) {
      if (fmcEnd == DayEnd::Next) {
        fmc->n = n;
        fmcEnd = processDay(fmcFiles, *fmc);
      }
      if (ccEnd == DayEnd::Next) {
        cc->n = n;
        ccEnd = processDay(ccFiles, *cc);
      }
      if (fmcEnd != DayEnd::Next && ccEnd != DayEnd::Next) break;
    }
    finishData(fmcFiles, *fmc, fmcEnd);
    finishData(ccFiles, *cc, ccEnd);
    fmcFiles.closeAll();
    ccFiles.closeAll();
  });
  ASSERT_EQ(0, status);
  EXPECT_EQ(DayEnd::NormalEnd, fmcEnd);
  EXPECT_EQ(DayEnd::NormalEnd, ccEnd);
  EXPECT_EQ(expected.first, dir.read("FMC.DAT"));
  EXPECT_EQ(expected.second, dir.read("CC.DAT"));
  // The dumps are those of the run that ended last, as in turn.
  EXPECT_EQ(expected.v6, dir.read("V6C9.DAT"));
  EXPECT_EQ(expected.v2, dir.read("V2C9.DAT"));
  // The states did not mix either: CC's dividends moved its prices, FMC's not.
  EXPECT_NE(fmc->chart.price, cc->chart.price);
  EXPECT_EQ("FMC", fmc->chart.ticker);
  EXPECT_EQ(fmc->chart.recordCount, cc->chart.recordCount);
}

}  // namespace
}  // namespace predictor
