/*
 * Checks the command-line export from answers to finished file, using one fixed run of 100
 * records. Requests are compared with expected values, and the drawn picture is compared pixel by
 * pixel with a snapshot of the interactive program given the same answers. Written files are read
 * back, and the scratch directory is counted afterwards to show that no temporary file stays
 * behind, on success or on failure.
 */
#include "predictor/chart_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/program.h"
#include "platform/png_writer.h"
#include "predictor/chart.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::GraphicsScreen;

// 100 records whose prices and changes move, with an oscillator.
ChartData hundredRecords() {
  ChartData in;
  in.ticker = "FMC";
  in.recordCount = 100;
  in.avgP = 0.0372f;
  // The default chart of 87 records starts at day 14, so day 10 leaves some filled days before it.
  // Prices stay within 21 to 24, and the oscillator stays within 0 to 300.
  for (int i = 10; i <= 100; ++i) {
    in.date[i] = static_cast<float>(930100 + i);
    in.price[i] = static_cast<float>(22.5 + 1.5 * std::sin(i * 0.7));
    in.pctDiff[i] = static_cast<float>(2.5 * std::cos(i * 0.9));
    in.osc[i] = static_cast<std::int16_t>(i >= 15 ? (i * 37) % 301 : 0);
  }
  return in;
}

TEST(ChartExport, RequestOfTheAnswersAsTheDialogueMakesIt) {
  const ChartData chart = hundredRecords();
  // 100 records leave 100 - 13 = 87 to plot, so 87 is accepted and 88 refused. The count and the
  // last record are checked separately: 87 records ending at 60 pass although the first day would
  // be 60 - 87 + 1 = -26.
  struct Case {
    ChartAnswers answers;
    std::int16_t nPlot, lastRec;
    bool oscillator;
    std::string refusal;
  } cases[] = {
      {{}, 87, 100, true, ""},
      {{50, 100, false}, 50, 100, false, ""},
      {{87, 60, true}, 87, 60, true, ""},
      {{88, std::nullopt, true}, 0, 0, false, "only 87 records can be plotted"},
      {{10, 101, true}, 0, 0, false, "record numbers run from 1 to 100"},
  };
  for (const Case& c : cases) {
    const ChartRequestOrRefusal made = chartRequestFor(chart, c.answers);
    EXPECT_EQ(c.refusal, made.refusal);
    // A refused case has no request, so its remaining expected values are placeholders and are not
    // compared.
    if (!c.refusal.empty()) {
      EXPECT_FALSE(made.request);
      continue;
    }
    ASSERT_TRUE(made.request);
    EXPECT_EQ(c.nPlot, made.request->nPlot);
    EXPECT_EQ(c.lastRec, made.request->lastRec);
    EXPECT_EQ(c.oscillator, made.request->oscillator);
  }
}

// The captureless lambda handed to runProgram can reach the chart only through a variable at
// namespace scope.
ChartData shown;

// The chart as the interactive run shows it for the answers, at its footer's prompt.
std::shared_ptr<const GraphicsScreen> interactiveChart(const ChartData& chart,
                                                       const std::string& answers) {
  shown = chart;
  platform::ScriptedDriver driver;
  // The added empty line answers the footer's prompt, and Q then leaves the dialogue that follows
  // the chart.
  driver.type(answers + "\nQ\n");
  common::runProgram(
      driver, nullptr, "Tollan  ", +[] { showChart(shown); });
  std::shared_ptr<const GraphicsScreen> last;
  // Later graphics snapshots replace earlier ones, so the last one remains. Without any, the
  // result is null, which the caller asserts against.
  for (const auto& snapshot : driver.snapshots) {
    if (snapshot.mode == platform::Mode::Graphics && snapshot.graphics) last = snapshot.graphics;
  }
  return last;
}

TEST(ChartExport, PictureIsTheInteractiveChartWithoutItsPrompt) {
  const ChartData chart = hundredRecords();
  // Each pair gives the same choices twice, as typed lines and as command-line answers. Empty
  // lines for the first two questions correspond to unset values.
  for (const auto& [answers, request] :
       {std::pair{std::string("\n\nY\n"), ChartAnswers{}},
        std::pair{std::string("50\n80\nN\n"), ChartAnswers{50, 80, false}}}) {
    SCOPED_TRACE(answers);
    const std::shared_ptr<const GraphicsScreen> expected = interactiveChart(chart, answers);
    ASSERT_TRUE(expected);
    const std::optional<ChartRequest> made = chartRequestFor(chart, request).request;
    ASSERT_TRUE(made);
    const std::unique_ptr<GraphicsScreen> picture = chartPicture(chart, *made);
    // The prompt "* HIT ENTER TO CONTINUE *? " stands in row 23 from column 47.
    int differing = 0, prompt = 0;
    for (int y = 0; y < platform::kGraphicsHeight; ++y)
      for (int x = 0; x < platform::kGraphicsWidth; ++x) {
        // Text rows and columns count from 1 but pixels from 0, so row 23 starts at 22 cell
        // heights and column 47 at 46 cell widths. The ticker and error level to the left in the
        // same row are still compared.
        const bool inPrompt = y >= 22 * platform::kCellHeight && y < 23 * platform::kCellHeight &&
                              x >= 46 * platform::kCellWidth;
        if (inPrompt) {
          prompt += expected->pixel(x, y) != 0 ? 1 : 0;
          EXPECT_EQ(0, picture->pixel(x, y)) << x << "," << y;
        } else if (expected->pixel(x, y) != picture->pixel(x, y)) {
          ++differing;
        }
      }
    EXPECT_EQ(0, differing);
    // Lit pixels here prove that the snapshot was taken with the prompt showing; otherwise leaving
    // this area out of the comparison would prove nothing.
    EXPECT_GT(prompt, 100);
  }
}

TEST(ChartExport, FileReadsBackAsThePictureAndItsScaledCopy) {
  testing_support::ScratchDir dir;
  const ChartData chart = hundredRecords();
  // Default answers are accepted for this run, so the request can be dereferenced directly.
  const std::unique_ptr<GraphicsScreen> picture =
      chartPicture(chart, *chartRequestFor(chart, {}).request);
  ASSERT_EQ("", writeChartPng(*picture, 1, "one.png"));
  const std::optional<platform::IndexedPicture> one = platform::readPngPicture("one.png");
  ASSERT_TRUE(one);
  ASSERT_EQ(platform::kGraphicsWidth, one->width);
  ASSERT_EQ(platform::kGraphicsHeight, one->height);
  EXPECT_TRUE(std::equal(one->pixels.begin(), one->pixels.end(), picture->pixels().begin()));

  // The target already exists here, so this write also covers replacing an older file.
  dir.write("two.png", "an older picture");
  ASSERT_EQ("", writeChartPng(*picture, 2, "two.png"));
  const std::optional<platform::IndexedPicture> two = platform::readPngPicture("two.png");
  ASSERT_TRUE(two);
  ASSERT_EQ(1280, two->width);
  ASSERT_EQ(700, two->height);
  int wrong = 0;
  // At scale 2 a source pixel becomes a 2 by 2 block: x 0 and 1 both read source column 0.
  // Counting mismatches gives one failure instead of one for each pixel.
  for (int y = 0; y < two->height; ++y)
    for (int x = 0; x < two->width; ++x)
      wrong +=
          two->pixels[static_cast<std::size_t>(y) * two->width + x] != picture->pixel(x / 2, y / 2)
              ? 1
              : 0;
  EXPECT_EQ(0, wrong);
  // Nothing but the two pictures is left.
  int files = 0;
  // The iterator lists dot files too, so a leftover temporary file would raise the count.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_TRUE(entry.path().filename() == "one.png" || entry.path().filename() == "two.png")
        << entry.path();
  }
  EXPECT_EQ(2, files);
}

TEST(ChartExport, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft) {
  testing_support::ScratchDir dir;
  const ChartData chart = hundredRecords();
  const std::unique_ptr<GraphicsScreen> picture =
      chartPicture(chart, *chartRequestFor(chart, {}).request);
  // Here the temporary file itself cannot be created, because its directory does not exist.
  EXPECT_EQ("missing/chart.png: No such file or directory",
            writeChartPng(*picture, 2, "missing/chart.png"));
  std::filesystem::create_directory("taken.png");
  // Here the temporary file is written in full and the rename onto a directory fails, so the count
  // below shows that it was removed again.
  EXPECT_EQ("taken.png: Is a directory", writeChartPng(*picture, 2, "taken.png"));
  EXPECT_TRUE(std::filesystem::is_directory("taken.png"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ("taken.png", entry.path().filename()) << entry.path();
  }
  EXPECT_EQ(1, files);
}

}  // namespace
}  // namespace predictor
