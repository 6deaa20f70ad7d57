// A picture test on a machine without its tools: skipped, and reported so, on a
// developer's machine; a failure under CI=true, where make deps installs them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// This test program itself, run for one test with PATH where no tool is found.
testing_support::ChildExit runWithoutTools(const std::string& ci) {
  return testing_support::runChild(
      "/usr/bin/env", {.arguments = {"-u", "CI", ci, "PATH=/nonexistent",
                                     std::filesystem::read_symlink("/proc/self/exe").string(),
                                     "--gtest_filter=Sixel.ChartInXtermAsAVt340"},
                       .errorsToOutput = true});
}

TEST(MissingTool, SkipsOnADevelopersMachineAndFailsUnderCi) {
  const testing_support::ChildExit here = runWithoutTools("CI=false");
  EXPECT_EQ(0, here.status()) << here.out;
  EXPECT_NE(std::string::npos, here.out.find("[  SKIPPED ] Sixel.ChartInXtermAsAVt340"))
      << here.out;
  EXPECT_NE(std::string::npos, here.out.find("Xvfb is not installed")) << here.out;

  const testing_support::ChildExit ci = runWithoutTools("CI=true");
  EXPECT_EQ(1, ci.status()) << ci.out;
  EXPECT_NE(std::string::npos, ci.out.find("[  FAILED  ] Sixel.ChartInXtermAsAVt340")) << ci.out;
  EXPECT_NE(std::string::npos, ci.out.find("Xvfb is not installed (CI=true")) << ci.out;
}

// The same test as ctest reports it: skipped, not passed, on a developer's
// machine, and failed under CI=true. The ctest runs in a directory of its own
// on this build's tests, so that its logs leave the build's alone.
TEST(MissingTool, CtestShowsTheSkipAsSkippedAndUnderCiAsFailed) {
  testing_support::ScratchDir dir;
  dir.write("CTestTestfile.cmake",
            "include(\"" + (std::filesystem::path(BUILD_DIR) / "CTestTestfile.cmake").string() +
                "\")\n");
  const auto ctest = [&](const std::string& ci) {
    return testing_support::runChild(
        "/usr/bin/env",
        {.arguments = {"-u", "CI", ci, "PATH=/nonexistent", CTEST_COMMAND, "--no-tests=error", "-R",
                       "^Sixel\\.ChartInXtermAsAVt340$"},
         .errorsToOutput = true,
         .timeout = std::chrono::seconds(60)});
  };
  const testing_support::ChildExit here = ctest("CI=false");
  EXPECT_EQ(0, here.status()) << here.out;
  EXPECT_NE(std::string::npos, here.out.find("Sixel.ChartInXtermAsAVt340 (Skipped)")) << here.out;

  const testing_support::ChildExit ci = ctest("CI=true");
  EXPECT_NE(0, ci.status()) << ci.out;
  EXPECT_NE(std::string::npos, ci.out.find("Sixel.ChartInXtermAsAVt340 (Failed)")) << ci.out;
}

}  // namespace
