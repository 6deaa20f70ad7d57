// Every figure that a run writes, pinned byte for byte: the result file, both
// dumps and the summary's number lines, for sample stocks with and without
// dividends and for a small fixture. TOLLAN_UPDATE_GOLDEN=1 rewrites the files
// of tests/golden/runs/ instead of comparing; see tests/golden/README.md.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "predictor/tollan_run.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"

namespace predictor {
namespace {

using testing_support::crlfLines;
using testing_support::InProcessRun;
using testing_support::ScratchDir;

const std::filesystem::path kSource = SOURCE_DIR;
const std::filesystem::path kGolden = kSource / "tests/golden/runs";

struct GoldenRun {
  const char* ticker;
  const char* inputs;  // folder of SPIN.ARM and the stock file, under the source tree
};

const GoldenRun kRuns[] = {
    {"FMC", "data/sample"},  // no dividend or split
    {"CC", "data/sample"},
    {"HD", "data/sample"},
    {"SFA", "data/sample"},
    {"T25", "tests/golden/fixture25"},  // 25 days, each column of the regression unclamped
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Rows 2 to 5 of the summary screen: last record and date, average p, the
// average and the last ratio.
std::string summaryNumberLines(const InProcessRun& run) {
  const auto* shot = run.snapshotWith(18, "Stock ticker symbol is ");
  if (shot == nullptr) return "<no summary>\n";
  std::string lines;
  for (int row = 2; row <= 5; ++row) {
    std::string text = shot->text.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    lines += text + "\n";
  }
  return lines;
}

// Names the first line that differs, which a byte comparison alone would not.
void expectSameLines(const std::string& expected, const std::string& actual,
                     const std::string& what) {
  if (expected == actual) return;
  std::vector<std::string> want = crlfLines(expected);
  std::vector<std::string> got = crlfLines(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  ADD_FAILURE() << what << " differs from its golden file at line " << line + 1
                << "\n  golden: " << (line < want.size() ? want[line] : "<end>")
                << "\n  run:    " << (line < got.size() ? got[line] : "<end>") << "\n("
                << want.size() << " golden lines, " << got.size() << " written)";
}

class GoldenRunTest : public testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRunTest, EveryFileAndSummaryLineAsPinned) {
  const bool update = std::getenv("TOLLAN_UPDATE_GOLDEN") != nullptr;
  // Golden files that CI rewrote would pin whatever the change under test writes.
  ASSERT_FALSE(update && testing_support::underCi())
      << "TOLLAN_UPDATE_GOLDEN rewrites the golden files; CI=true only compares with them";
  const GoldenRun& golden = GetParam();
  const std::string ticker = golden.ticker;
  ScratchDir dir;
  testing_support::copyFileInto(dir, kSource / golden.inputs / "SPIN.ARM");
  testing_support::copyFileInto(dir, kSource / golden.inputs / (ticker + ".ARM"));
  InProcessRun run(ticker);
  ASSERT_EQ(0, run.status);

  const std::pair<std::string, std::string> outputs[] = {
      {ticker + ".DAT", dir.read(ticker + ".DAT")},
      {ticker + ".V6C9.DAT", dir.read("V6C9.DAT")},
      {ticker + ".V2C9.DAT", dir.read("V2C9.DAT")},
      {ticker + ".summary.txt", summaryNumberLines(run)},
  };
  for (const auto& [name, bytes] : outputs) {
    if (update) {
      std::filesystem::create_directories(kGolden);
      writeFile(kGolden / name, bytes);
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(kGolden / name)) << name;
    expectSameLines(readFile(kGolden / name), bytes, name);
  }
  if (update) GTEST_SKIP() << "golden files rewritten in " << kGolden;
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenRunTest, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<GoldenRun>& info) {
                           return std::string(info.param.ticker);
                         });

// Under CI=true the golden test stops before it writes anything: this test
// program itself, run for one golden run with both variables set.
TEST(GoldenRunUpdate, IsRefusedUnderCi) {
  const std::filesystem::path golden = kGolden / "T25.DAT";
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(golden);
  const testing_support::ChildExit run = testing_support::runChild(
      "/usr/bin/env",
      {.arguments = {"CI=true", "TOLLAN_UPDATE_GOLDEN=1",
                     std::filesystem::read_symlink("/proc/self/exe").string(),
                     "--gtest_filter=Runs/GoldenRunTest.EveryFileAndSummaryLineAsPinned/T25"},
       .errorsToOutput = true,
       .timeout = std::chrono::seconds(60)});
  EXPECT_EQ(1, run.status()) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("TOLLAN_UPDATE_GOLDEN rewrites the golden files; "
                                            "CI=true only compares with them"))
      << run.out;
  EXPECT_EQ(before, std::filesystem::last_write_time(golden));
}

}  // namespace
}  // namespace predictor
