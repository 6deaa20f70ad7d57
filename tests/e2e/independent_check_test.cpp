// Every figure a run writes, recomputed by tools/check_run.py, a computation of
// the model of its own: the program's run on each sample stock, the 25-day
// fixture and the quiet fixtures, and the golden files that the program's own
// golden test compares with.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"

namespace {

using testing_support::ChildExit;
using testing_support::ScratchDir;

const std::filesystem::path kSource = SOURCE_DIR;
constexpr const char* kAgrees = "RESULT: all compared files agree byte for byte";

struct Inputs {
  const char* ticker;
  const char* folder;  // of SPIN.ARM and the stock file, under the source tree
};

const Inputs kRuns[] = {
    {"CC", "data/sample"},           {"CNF", "data/sample"},
    {"DGN", "data/sample"},          {"FMC", "data/sample"},
    {"GHV", "data/sample"},          {"HD", "data/sample"},
    {"LIT", "data/sample"},          {"SFA", "data/sample"},
    {"SHN", "data/sample"},          {"T25", "tests/golden/fixture25"},
    {"QUIET", "tests/golden/quiet"}, {"CCB", "tests/golden/quiet"},
};

bool pythonInstalled() {
  return testing_support::runChild("/bin/sh", {.arguments = {"-c", "command -v python3"}})
             .status() == 0;
}

void copyInputs(const ScratchDir& dir, const Inputs& inputs) {
  for (const std::string& name : {std::string("SPIN.ARM"), std::string(inputs.ticker) + ".ARM"}) {
    std::filesystem::copy_file(kSource / inputs.folder / name, dir.path() / name);
  }
}

// check_run.py on the files in `dir`, with the summary's lines from `summary`.
ChildExit checkRun(const ScratchDir& dir, const std::string& ticker) {
  return testing_support::runChild(
      "python3", {.arguments = {(kSource / "tools/check_run.py").string(), dir.path().string(),
                                ticker, "--summary", (dir.path() / "summary.txt").string()},
                  .errorsToOutput = true,
                  .timeout = std::chrono::seconds(60)});
}

class IndependentCheck : public testing::TestWithParam<Inputs> {};

TEST_P(IndependentCheck, AgreesWithTheRunByteForByte) {
  if (!pythonInstalled()) SKIP_WITHOUT_INSTALLED_TOOL("python3 is not installed");
  const Inputs& inputs = GetParam();
  ScratchDir dir;
  copyInputs(dir, inputs);
  // The menu's run, its summary through a pipe with each line's blanks, the chart declined.
  const ChildExit run = testing_support::runChild(
      TOLLAN_BIN, {.arguments = {},
                   .input = "2\n" + std::string(inputs.ticker) + "\n xQ\n4\n",
                   .timeout = std::chrono::seconds(60)});
  ASSERT_EQ(0, run.status()) << run.err;
  dir.write("summary.txt", run.out);
  const ChildExit check = checkRun(dir, inputs.ticker);
  EXPECT_EQ(0, check.status()) << check.out;
  EXPECT_NE(std::string::npos, check.out.find(kAgrees)) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Runs, IndependentCheck, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<Inputs>& info) {
                           return std::string(info.param.ticker);
                         });

// The golden files as check_run.py reads a run's files; with `tampered`, one
// digit of that file changed, which the check must find.
void copyGolden(const ScratchDir& dir, const Inputs& inputs, const std::string& tampered) {
  copyInputs(dir, inputs);
  const std::filesystem::path golden = kSource / "tests/golden/runs";
  const std::string ticker = inputs.ticker;
  for (const auto& [from, to] : {std::pair{ticker + ".DAT", ticker + ".DAT"},
                                 {ticker + ".V6C9.DAT", std::string("V6C9.DAT")},
                                 {ticker + ".V2C9.DAT", std::string("V2C9.DAT")},
                                 {ticker + ".summary.txt", std::string("summary.txt")}}) {
    std::filesystem::copy_file(golden / from, dir.path() / to);
  }
  if (tampered.empty()) return;
  std::string bytes = dir.read(tampered);
  const std::size_t digit = bytes.find_last_of("123456789");
  bytes[digit] = bytes[digit] == '9' ? '8' : static_cast<char>(bytes[digit] + 1);
  dir.write(tampered, bytes);
}

class IndependentCheckOfGolden : public testing::TestWithParam<Inputs> {};

// Each file the check compares, the summary too, is compared: a digit changed
// in any of them is a difference.
TEST_P(IndependentCheckOfGolden, AgreesAndFindsAChangedDigitInEachFile) {
  if (!pythonInstalled()) SKIP_WITHOUT_INSTALLED_TOOL("python3 is not installed");
  const Inputs& inputs = GetParam();
  {
    ScratchDir dir;
    copyGolden(dir, inputs, "");
    const ChildExit check = checkRun(dir, inputs.ticker);
    EXPECT_EQ(0, check.status()) << check.out;
    EXPECT_NE(std::string::npos, check.out.find(kAgrees)) << check.out;
  }
  for (const std::string& tampered :
       {std::string(inputs.ticker) + ".DAT", std::string("V6C9.DAT"), std::string("V2C9.DAT"),
        std::string("summary.txt")}) {
    SCOPED_TRACE(tampered);
    ScratchDir dir;
    copyGolden(dir, inputs, tampered);
    const ChildExit check = checkRun(dir, inputs.ticker);
    EXPECT_EQ(1, check.status()) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("RESULT: differences found")) << check.out;
  }
}

const Inputs kGoldenRuns[] = {{"FMC", "data/sample"},
                              {"CC", "data/sample"},
                              {"HD", "data/sample"},
                              {"SFA", "data/sample"},
                              {"T25", "tests/golden/fixture25"}};

INSTANTIATE_TEST_SUITE_P(Golden, IndependentCheckOfGolden, testing::ValuesIn(kGoldenRuns),
                         [](const testing::TestParamInfo<Inputs>& info) {
                           return std::string(info.param.ticker);
                         });

}  // namespace
