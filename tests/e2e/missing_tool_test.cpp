// A picture test on a machine without its tools: skipped, and reported so, on a
// developer's machine; a failure under CI=true, where make deps installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"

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

}  // namespace
