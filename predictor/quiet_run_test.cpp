// Whole runs on quiet stocks, whose price stands still five days at a time: the sets of such
// stocks are nearly singular, and a regression that gave up on them predicted no change
// (Per.diff 0) on days where the estimate is well defined. No nine consecutive days of either
// stock satisfy an exact linear relation, since the two trading days between the still
// stretches see to that, so the estimate is defined on every day.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "predictor/tollan_run.h"
#include "tests/support/scratch_dir.h"

namespace predictor {
namespace {

using testing_support::crlfLines;
using testing_support::InProcessRun;
using testing_support::ScratchDir;

const std::filesystem::path kFixture = std::filesystem::path(SOURCE_DIR) / "tests/golden/quiet";
constexpr int kDays = 60;
constexpr int kFirstRatedDay = 19;
// Each week of seven trading days begins with two days of trading and ends with five without.
constexpr int kStillDays = 42;

struct QuietStock {
  const char* ticker;
  const char* what;
};

const QuietStock kStocks[] = {
    {"QUIET", "near 990 in eighths"},
    {"CCB", "near 990 in cents, with the dividend correction from 920921 on"},
};

std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return crlfLines(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) {
    if (!field.empty()) fields.push_back(field);
  }
  return fields;
}

// The number of days on which open, high, low and close are the close of the day before.
int stillDays(const std::vector<std::string>& records) {
  int still = 0;
  std::string previousClose;
  for (const std::string& record : records) {
    const std::vector<std::string> f = fieldsOf(record, ' ');
    if (f.at(1) == previousClose && f.at(2) == previousClose && f.at(3) == previousClose &&
        f.at(4) == previousClose) {
      ++still;
    }
    previousClose = f.at(4);
  }
  return still;
}

TEST(QuietRun, EveryRatedDayPredictsAChange) {
  for (const QuietStock& stock : kStocks) {
    const std::string ticker = stock.ticker;
    const std::vector<std::string> records = fileLines(kFixture / (ticker + ".ARM"));
    ASSERT_EQ(kDays, static_cast<int>(records.size())) << ticker;
    ASSERT_EQ(kStillDays, stillDays(records)) << ticker << ": the fixture lost its still days";

    ScratchDir dir;
    testing_support::copyFileInto(dir, kFixture / "SPIN.ARM");
    testing_support::copyFileInto(dir, kFixture / (ticker + ".ARM"));
    InProcessRun run(ticker);
    ASSERT_EQ(0, run.status) << ticker;
    const std::vector<std::string> results = crlfLines(dir.read(ticker + ".DAT"));
    ASSERT_EQ(kDays - kFirstRatedDay + 1, static_cast<int>(results.size())) << ticker;
    for (const std::string& line : results) {
      const std::vector<std::string> fields = fieldsOf(line, ',');
      ASSERT_EQ(6u, fields.size()) << line;
      EXPECT_NE(0.0, std::stod(fields[3]))
          << ticker << " (" << stock.what << "), day " << fields[0] << ": " << line;
    }
  }
}

}  // namespace
}  // namespace predictor
