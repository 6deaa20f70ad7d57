// What a run does with data that is not what it should be: fields that are not
// numbers or too large for their variables, files with bare line feeds, and
// values that would reach a file or the screen as an infinity.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/program.h"
#include "predictor/menu.h"
#include "predictor/run.h"
#include "predictor/run_state.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using testing_support::ScratchDir;

const std::filesystem::path kSource = SOURCE_DIR;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Records = std::vector<std::vector<std::string>>;

Records recordsOf(const std::string& bytes) {
  Records records;
  static const std::regex kSeparators("[ ,]+");
  for (const std::string& line : testing_support::crlfLines(bytes)) {
    std::vector<std::string> fields;
    for (std::sregex_token_iterator field(line.begin(), line.end(), kSeparators, -1), end;
         field != end; ++field) {
      if (field->length() > 0) fields.push_back(*field);
    }
    records.push_back(fields);
  }
  return records;
}

// The 25-day fixture of the golden runs as fields, so that a test can put any
// text into any field, and written back with commas and the line end chosen.
struct Fixture {
  Records market = recordsOf(readFile(kSource / "tests/golden/fixture25/SPIN.ARM"));
  Records stock = recordsOf(readFile(kSource / "tests/golden/fixture25/T25.ARM"));
  std::string marketLineEnd = "\r\n";
  std::string stockLineEnd = "\r\n";

  static std::string text(const Records& records, const std::string& lineEnd) {
    std::string bytes;
    for (const std::vector<std::string>& record : records) {
      for (std::size_t i = 0; i < record.size(); ++i) bytes += (i ? "," : "") + record[i];
      bytes += lineEnd;
    }
    return bytes;
  }
  void write(const ScratchDir& dir) const {
    dir.write("SPIN.ARM", text(market, marketLineEnd));
    dir.write("T25.ARM", text(stock, stockLineEnd));
  }
};

const std::string kGoldenResults = readFile(kSource / "tests/golden/runs/T25.DAT");

struct Outcome {
  int status = -1;
  platform::ScriptedDriver driver;
};

// Tollan's run of T25 with the keys given after the menu choice and the
// ticker; by default the start key, the summary's key, Q at the chart, N at
// the listing question and 4, so that the program ends at its menu.
void runT25(Outcome& outcome, const std::string& keys = "  q\nN4\n") {
  outcome.driver.redirected(true).type("2\nT25\n" + keys);
  outcome.status = common::runProgram(outcome.driver, nullptr, "Tollan  ", tollanMain);
}

std::string firstLines(const std::string& bytes, std::size_t count) {
  std::string kept;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at < bytes.size(); ++i) {
    std::size_t end = bytes.find("\r\n", at);
    kept += bytes.substr(at, end + 2 - at);
    at = end + 2;
  }
  return kept;
}

enum class Which { Market, Stock };

struct BadField {
  Which file;
  int record;  // from 1, as the notice counts
  std::size_t field;
  std::string text;
  std::string notice;
  std::size_t linesKept;  // result lines written before the stop
};

TEST(RunData, FieldThatCannotBeTakenStopsNamingFileRecordAndField) {
  const BadField cases[] = {
      {Which::Stock, 21, 2, "%1000.000", "T25.ARM record 21: '%1000.000' is not a number", 2},
      {Which::Market, 20, 2, "NaN", "SPIN.ARM record 20: 'NaN' is not a number", 1},
      {Which::Stock, 3, 0, "abc", "T25.ARM record 3: 'abc' is not a number", 0},
      {Which::Market, 19, 0, "inf", "SPIN.ARM record 19: 'inf' is not a number", 0},
      {Which::Stock, 24, 4, "20.5x", "T25.ARM record 24: '20.5x' is not a number", 5},
      // A price or date that a single cannot hold would be an infinity in the result line.
      {Which::Stock, 19, 1, "1e39", "T25.ARM record 19: '1e39' is too large", 0},
      {Which::Market, 22, 0, "1e39", "SPIN.ARM record 22: '1e39' is too large", 3},
      {Which::Stock, 25, 4, "1e308", "T25.ARM record 25: '1e308' is too large", 6},
      {Which::Market, 7, 1, "1e400", "SPIN.ARM record 7: '1e400' is too large", 0},
      {Which::Stock, 5, 3, std::string(300, '9'),
       "T25.ARM record 5: '99999999999999999999...' is longer than 255 characters", 0},
  };
  for (const BadField& c : cases) {
    SCOPED_TRACE(c.notice);
    ScratchDir dir;
    Fixture fixture;
    Records& records = c.file == Which::Market ? fixture.market : fixture.stock;
    records[c.record - 1][c.field] = c.text;
    fixture.write(dir);
    Outcome outcome;
    runT25(outcome);
    EXPECT_EQ(1, outcome.status);
    EXPECT_NE(std::string::npos,
              outcome.driver.transcript.find("\n" + c.notice + " in module Tollan   at address "))
        << outcome.driver.transcript;
    EXPECT_EQ(firstLines(kGoldenResults, c.linesKept), dir.read("T25.DAT"));
  }
}

TEST(RunData, RecordCutShortAtTheEndNamesItsRecord) {
  ScratchDir dir;
  Fixture fixture;
  fixture.stock.back().resize(4);
  fixture.write(dir);
  Outcome outcome;
  runT25(outcome);
  EXPECT_EQ(1, outcome.status);
  EXPECT_NE(std::string::npos, outcome.driver.transcript.find(
                                   "\nT25.ARM record 25: Input past end of file in module"));
  EXPECT_EQ(firstLines(kGoldenResults, 6), dir.read("T25.DAT"));
}

TEST(RunData, FilesWithBareLineFeedsReadAsTheirCrLfCopies) {
  struct Case {
    const char* market;
    const char* stock;
  };
  const Case cases[] = {{"\n", "\n"}, {"\n", "\r\n"}, {"\r\n", "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.market).size() * 10 + std::string(c.stock).size());
    ScratchDir dir;
    Fixture fixture;
    fixture.marketLineEnd = c.market;
    fixture.stockLineEnd = c.stock;
    fixture.write(dir);
    Outcome outcome;
    runT25(outcome);
    EXPECT_EQ(0, outcome.status) << outcome.driver.transcript;
    EXPECT_EQ(kGoldenResults, dir.read("T25.DAT"));
  }
}

// INF or NAN as a word, as the number forms would write a value that is not finite.
bool showsNonFinite(const std::string& text) {
  static const std::regex kWord("(^|[^A-Za-z])(INF|NAN)($|[^A-Za-z])");
  return std::regex_search(text, kWord);
}

TEST(RunData, HugeButFiniteValuesNeverShowAsInfinities) {
  struct Case {
    const char* what;
    Which file;
    std::vector<std::size_t> fields;
    std::string text;  // put into those fields of every record
  };
  const Case cases[] = {
      {"prices at the top of a single", Which::Stock, {1, 2, 3, 4}, "3.4e38"},
      {"prices of 2e37", Which::Stock, {1, 2, 3, 4}, "2e37"},
      {"market values of 1e300", Which::Market, {1, 2}, "1e300"},
      {"tiny prices", Which::Stock, {1, 2, 3, 4}, "1e-30"},
      {"a volume of 1e308", Which::Stock, {5}, "1e308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Fixture fixture;
    Records& records = c.file == Which::Market ? fixture.market : fixture.stock;
    for (std::vector<std::string>& record : records) {
      for (std::size_t field : c.fields) record[field] = c.text;
    }
    fixture.write(dir);
    Outcome outcome;
    // The summary, a chart of 12 days with the oscillator, then the listing on the screen.
    runT25(outcome, "  12\n25\nY\n\nq\nYS    4\n");
    EXPECT_EQ(0, outcome.status) << outcome.driver.transcript;
    EXPECT_EQ(7u, testing_support::crlfLines(dir.read("T25.DAT")).size());
    for (const char* name : {"T25.DAT", "V6C9.DAT", "V2C9.DAT"}) {
      EXPECT_FALSE(showsNonFinite(dir.read(name))) << name << "\n" << dir.read(name);
    }
    EXPECT_FALSE(showsNonFinite(outcome.driver.transcript)) << outcome.driver.transcript;
    bool chartShown = false;
    for (const platform::ScriptedDriver::Snapshot& shot : outcome.driver.snapshots) {
      chartShown = chartShown || shot.mode == platform::Mode::Graphics;
      for (int row = 1; row <= 25; ++row)
        EXPECT_FALSE(showsNonFinite(shot.text.rowText(row))) << shot.text.rowText(row);
    }
    EXPECT_TRUE(chartShown);
  }
}

// 19 days are the fewest that rate a set: nine predictions, the first made on
// the tenth day.
TEST(RunData, EighteenDaysRateNoSetNineteenOneAndTwentyTwo) {
  struct Case {
    std::size_t days;
    std::string averageP;
  };
  const Case cases[] = {
      {18, "Average p for 0 sets: no set was rated, a run needs at least 19 days."},
      {19, "Average p for 1 sets with 9 cases in each set= "},
      {20, "Average p for 2 sets with 9 cases in each set= "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    ScratchDir dir;
    Fixture fixture;
    fixture.market.resize(c.days);
    fixture.stock.resize(c.days);
    fixture.write(dir);
    Outcome outcome;
    runT25(outcome);
    EXPECT_EQ(0, outcome.status) << outcome.driver.transcript;
    EXPECT_EQ(firstLines(kGoldenResults, c.days - 18), dir.read("T25.DAT"));
    EXPECT_NE(std::string::npos, outcome.driver.transcript.find("\n" + c.averageP))
        << outcome.driver.transcript;
  }
}

TEST(RunData, SummaryWithoutARatedSetSaysWhy) {
  struct Case {
    std::int16_t days;
    std::string line;
  };
  const Case cases[] = {
      {15, "Average p for 0 sets: no set was rated, a run needs at least 19 days."},
      {452, "Average p for 0 sets: in 452 days no nine predictions in a row could be made."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    ScratchDir dir;
    platform::ScriptedDriver driver;
    driver.redirected(true);
    RunState run;
    run.n = c.days;
    run.chart.ticker = "FMC";
    common::runProgram(driver, nullptr, "Tollan  ",
                       [&](common::Files& files) { finishData(files, run, DayEnd::NormalEnd); });
    EXPECT_NE(std::string::npos, driver.transcript.find("\n" + c.line + "\n")) << driver.transcript;
  }
}

}  // namespace
}  // namespace predictor
