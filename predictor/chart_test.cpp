#include "predictor/chart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/program.h"
#include "platform/machine.h"
#include "platform/png_writer.h"
#include "predictor/chart_dialogue.h"
#include "predictor/chart_drawing.h"
#include "predictor/chart_scales.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::GraphicsScreen;
using platform::ScriptedDriver;
using Points = std::set<std::pair<int, int>>;

constexpr std::uint8_t kFrameColour = 7;
constexpr std::uint8_t kGreen = 10;
constexpr std::uint8_t kRed = 12;
constexpr std::uint8_t kYellow = 14;

// What the run hands to the chart; the test body reads it from here.
ChartData input;

// A run of 100 records of FMC with all its series still 0.
ChartData hundredRecords() {
  ChartData in;
  in.ticker = "FMC";
  in.recordCount = 100;
  in.avgP = 0.0372f;
  return in;
}

// The worked example: 100 records, prices of days 51 to 100 between 20 and 25.
ChartData workedExample() {
  ChartData in = hundredRecords();
  for (int i = 10; i <= 100; ++i) {
    in.date[i] = static_cast<float>(930100 + i);
    in.price[i] = static_cast<float>(22.5 + 1.5 * std::sin(i * 0.7));
    in.pctDiff[i] = static_cast<float>(2.5 * std::cos(i * 0.9));
    in.osc[i] = static_cast<std::int16_t>(i >= 15 ? (i * 37) % 301 : 0);
  }
  in.price[51] = 22.5f;
  in.pctDiff[51] = 1.5f;
  in.price[52] = 25;
  in.price[53] = 20;
  in.price[54] = 24.99f;
  in.price[100] = 22.5f;
  in.pctDiff[100] = -1.5f;
  // Outside the plotted days: must not move the scale.
  in.price[50] = 30;
  in.price[40] = 10;
  return in;
}

struct ChartRun {
  std::unique_ptr<ScriptedDriver> driver = std::make_unique<ScriptedDriver>();
  int status = -1;

  // The chart as it stood when the footer waited for Enter: the n-th frame.
  const ScriptedDriver::Snapshot* frame(int n = 0) const {
    const ScriptedDriver::Snapshot* previous = nullptr;
    for (const auto& s : driver->snapshots) {
      if (s.mode != platform::Mode::Graphics || !s.graphics) continue;
      if (previous != nullptr && previous->graphics == s.graphics) continue;
      if (n-- == 0) return &s;
      previous = &s;
    }
    return nullptr;
  }
  const GraphicsScreen& pixels() const { return *frame()->graphics; }
  std::string text(int row, int column, std::size_t length) const {
    return frame()->text.rowText(row).substr(static_cast<std::size_t>(column - 1), length);
  }
};

ChartRun runChart(const ChartData& in, std::string_view keys) {
  input = in;
  ChartRun run;
  run.driver->type(keys);
  run.status = common::runProgram(
      *run.driver, nullptr, "Tollan  ", +[] { showChart(input); });
  return run;
}

ChartRequest inputRequest;

// One request drawn as the chart draws it after its dialogue, for requests
// that the dialogue itself does not let through.
ChartRun drawRequest(const ChartData& in, const ChartRequest& request) {
  input = in;
  inputRequest = request;
  ChartRun run;
  run.driver->type("\n");
  run.status = common::runProgram(
      *run.driver, nullptr, "Tollan  ", +[] {
        common::setGraphicsMode(true);
        drawChart(input, inputRequest, priceScaleOf(input, inputRequest));
        waitForContinue();
        common::setGraphicsMode(false);
      });
  return run;
}

// Pixels of one colour inside the plot area and its margin (x 32..567), so
// that the captions outside it do not count.
Points plotPixels(const GraphicsScreen& screen, std::uint8_t colour) {
  Points found;
  for (int y = 0; y < platform::kGraphicsHeight; ++y)
    for (int x = 32; x < 568; ++x)
      if (screen.pixel(x, y) == colour) found.emplace(x, y);
  return found;
}

Points linePixels(float x1, float y1, float x2, float y2) {
  auto screen = std::make_unique<GraphicsScreen>();
  screen->line(x1, y1, x2, y2, 1);
  return plotPixels(*screen, 1);
}

// Day i of a chart that starts at firstRec, as the chart places it.
float xOf(int i, int firstRec, int nPlot) {
  float step = static_cast<float>(520.0 / (nPlot - 1));
  return static_cast<float>(40 + (i - firstRec) * double{step});
}

std::string rowFrom(const platform::TextScreen& screen, int row, int column) {
  std::string text = screen.rowText(row).substr(static_cast<std::size_t>(column - 1));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Chart, WorkedExampleScaleLabelsAndEnds) {
  ChartRun run = runChart(workedExample(), "50\n100\nN\n\nQ\n");
  EXPECT_EQ(0, run.status);
  EXPECT_FALSE(run.driver->exhausted);
  ASSERT_NE(nullptr, run.frame());
  const GraphicsScreen& g = run.pixels();

  EXPECT_EQ(" 25", run.text(1, 1, 3));
  EXPECT_EQ("# 51 ", run.text(1, 6, 5));
  EXPECT_EQ("REC# 100 ", run.text(1, 71, 9));
  EXPECT_EQ("22.5", run.text(11, 1, 4));
  EXPECT_EQ(" 20 ", run.text(22, 1, 4));
  EXPECT_EQ("4", run.text(3, 72, 1));
  EXPECT_EQ("0", run.text(11, 72, 1));
  EXPECT_EQ("-4", run.text(20, 72, 2));
  EXPECT_EQ(" 930151 ", run.text(21, 7, 8));
  EXPECT_EQ(" 930200 ", run.text(21, 61, 8));
  EXPECT_EQ("STOCK SYMBOL FMC", run.text(23, 1, 16));
  EXPECT_EQ("AV. ERROR LEVEL 0.037", run.text(23, 20, 21));
  EXPECT_EQ("* HIT ENTER TO CONTINUE *? ", run.text(23, 47, 27));
  EXPECT_EQ(23, run.frame()->text.row());
  EXPECT_EQ(74, run.frame()->text.column());

  // Day 51 (22.5, +1.5 %) on the left edge, day 52 at 25 on y 0.
  float x52 = xOf(52, 51, 50);
  for (const auto& p : linePixels(40, 150, x52, 0)) {
    std::uint8_t colour = g.pixel(p.first, p.second);
    EXPECT_TRUE(colour == kRed || colour == kGreen) << p.first << "," << p.second;
  }
  EXPECT_EQ(kRed, g.pixel(40, 150));
  EXPECT_EQ(kGreen, g.pixel(40, 105));
  EXPECT_EQ(kRed, g.pixel(static_cast<int>(std::nearbyint(x52)), 0));
  // Day 53 at 20 lies on y 300, day 54 at 24.99 on y 0.
  EXPECT_EQ(kRed, g.pixel(static_cast<int>(std::nearbyint(xOf(53, 51, 50))), 300));
  EXPECT_EQ(kRed, g.pixel(static_cast<int>(std::nearbyint(xOf(54, 51, 50))), 0));
  // Day 100 (22.5, -1.5 %) on the right edge.
  EXPECT_EQ(kRed, g.pixel(560, 150));
  EXPECT_EQ(kGreen, g.pixel(560, 195));
  EXPECT_EQ(560, plotPixels(g, kRed).rbegin()->first);
  EXPECT_EQ(40, plotPixels(g, kRed).begin()->first);
  EXPECT_TRUE(plotPixels(g, kYellow).empty());

  // The vertical captions, in their colours.
  const platform::TextScreen& t = run.frame()->text;
  EXPECT_EQ('A', t.at(2, 3).ch);
  EXPECT_EQ(kRed, t.at(2, 3).fg);
  EXPECT_EQ('S', t.at(10, 3).ch);
  EXPECT_EQ('K', t.at(15, 3).ch);
  EXPECT_EQ('E', t.at(21, 3).ch);
  EXPECT_EQ('P', t.at(2, 75).ch);
  EXPECT_EQ(kGreen, t.at(2, 75).fg);
  EXPECT_EQ('%', t.at(12, 75).ch);
  EXPECT_EQ('E', t.at(19, 75).ch);
  EXPECT_EQ(' ', t.at(2, 78).ch);
  EXPECT_EQ(kFrameColour, t.at(1, 71).fg);

  // Back in text mode the dialogue is shown again in bright white.
  const platform::TextScreen& after = platform::machine().text;
  EXPECT_EQ(platform::Mode::Text, platform::machine().mode);
  EXPECT_EQ("THERE ARE A TOTAL OF 100 RECORDS IN THE FILE.", rowFrom(after, 7, 1));
  EXPECT_EQ("THE LAST 87 RECORDS CAN BE PLOTTED ON THE GRAPH", rowFrom(after, 8, 1));
  EXPECT_EQ(15, after.at(7, 1).fg);
  EXPECT_EQ("ENTER THE NUMBER OF RECORDS TO BE PLOTTED  (Q) TO QUIT? Q", rowFrom(after, 14, 1));
}

TEST(Chart, PriceLabelsAreFourCharactersOfTheFreeForm) {
  struct Case {
    float low, high;
    const char* maxLabel;
    const char* midLabel;
    const char* minLabel;
  };
  const Case cases[] = {
      {8, 105.5f, "105.", "56.7", " 8  "},
      {12.375f, 20, " 20 ", "16.1", "12.3"},
      {2000, 3000.5f, "3000", "2500", "2000"},
      // A price below 3000 is the minimum; prices all above it have their lowest.
      {2900, 3200, "3200", "3050", "2900"},
      {3100, 3200, "3200", "3150", "3100"},
  };
  for (const Case& c : cases) {
    ChartData in = hundredRecords();
    for (int i = 51; i <= 100; ++i) in.price[i] = i % 2 == 0 ? c.high : c.low;
    ChartRun run = runChart(in, "50\n100\nN\n\nQ\n");
    ASSERT_NE(nullptr, run.frame()) << c.high;
    EXPECT_EQ(c.maxLabel, run.text(1, 1, 4)) << c.high;
    EXPECT_EQ(c.midLabel, run.text(11, 1, 4)) << c.high;
    EXPECT_EQ(c.minLabel, run.text(22, 1, 4)) << c.high;
  }
}

TEST(Chart, PriceLabelsOfTensOfThousandsAreWholeUnits) {
  ChartData in = hundredRecords();
  for (int i = 51; i <= 100; ++i) in.price[i] = i % 2 == 0 ? 12345.6f : 1435.31f;
  ChartRun run = runChart(in, "50\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  EXPECT_EQ("12345", run.text(1, 1, 5));
  EXPECT_EQ("6890 ", run.text(11, 1, 5));
  EXPECT_EQ("1435 ", run.text(22, 1, 5));

  // Prices all above 3000: the scale runs from the lowest of them.
  for (int i = 51; i <= 100; ++i) in.price[i] = i % 2 == 0 ? 56789.25f : 54321.5f;
  ChartRun high = runChart(in, "50\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, high.frame());
  EXPECT_EQ("56789", high.text(1, 1, 5));
  EXPECT_EQ("55555", high.text(11, 1, 5));
  EXPECT_EQ("54321", high.text(22, 1, 5));
}

TEST(Chart, LongTickerStartsARowOfItsOwnInTheFooter) {
  // The ticker is a second item: when it does not fit beside "STOCK SYMBOL "
  // it goes to row 24, and its line break scrolls the text up one row.
  struct Case {
    std::size_t length;
    int symbolRow;
    std::string symbolCells;  // columns 1 to 19 of symbolRow
    std::string belowCells;   // columns 1 to 19 of the row below it
  };
  const Case cases[] = {
      {67, 23, "STOCK SYMBOL ZZZZZZ", std::string(19, ' ')},
      {68, 22, "STOCK SYMBOL       ", std::string(19, 'Z')},
      {70, 22, "STOCK SYMBOL       ", std::string(19, 'Z')},
  };
  for (const Case& c : cases) {
    ChartData in = workedExample();
    in.ticker = std::string(c.length, 'Z');
    ChartRun run = runChart(in, "50\n100\nN\n\nQ\n");
    ASSERT_NE(nullptr, run.frame()) << c.length;
    EXPECT_EQ(c.symbolCells, run.text(c.symbolRow, 1, 19)) << c.length;
    EXPECT_EQ(c.belowCells, run.text(c.symbolRow + 1, 1, 19)) << c.length;
    EXPECT_EQ("AV. ERROR LEVEL 0.037", run.text(23, 20, 21)) << c.length;
  }
}

TEST(Chart, CaptionLettersStandOnTheirRows) {
  ChartRun run = runChart(workedExample(), "50\n100\ny\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  const platform::TextScreen& t = run.frame()->text;
  struct Column {
    int column;
    // Rows 1..23: '.' for a blank cell, '?' for a cell that other text fills.
    const char* letters;
  };
  const Column columns[] = {
      {3, "?AVERAGE.S?TOCK.PRICE??"},
      {75, ".PREDICTED.%.CHANGE...."},
      {78, "?STOCHASTIC.OSCILLATOR."},
  };
  for (const Column& c : columns) {
    for (int row = 1; row <= 23; ++row) {
      char want = c.letters[row - 1];
      if (want == '?') continue;
      EXPECT_EQ(want == '.' ? ' ' : want, static_cast<char>(t.at(row, c.column).ch))
          << "row " << row << " column " << c.column;
    }
  }
  EXPECT_EQ(kYellow, t.at(2, 78).fg);
  EXPECT_EQ(kYellow, t.at(22, 78).fg);
  EXPECT_FALSE(plotPixels(run.pixels(), kYellow).empty());
}

TEST(Chart, FrameLinesWithoutData) {
  // QUIT is not Q: it reads as 0 records and gives the frame without data lines.
  ChartRun run = runChart(workedExample(), "QUIT\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  const GraphicsScreen& g = run.pixels();
  EXPECT_EQ("# 101 ", run.text(1, 6, 6));
  EXPECT_TRUE(plotPixels(g, kRed).empty());
  EXPECT_TRUE(plotPixels(g, kGreen).empty());

  auto frame = std::make_unique<GraphicsScreen>();
  const int lines[][4] = {{40, 300, 560, 300}, {40, 1, 40, 300},    {170, 1, 170, 300},
                          {300, 1, 300, 300},  {430, 1, 430, 300},  {40, 150, 560, 150},
                          {40, 30, 560, 30},   {40, 270, 560, 270}, {40, 1, 560, 1},
                          {560, 1, 560, 300}};
  for (const auto& l : lines)
    frame->line(static_cast<float>(l[0]), static_cast<float>(l[1]), static_cast<float>(l[2]),
                static_cast<float>(l[3]), kFrameColour);
  // Below text row 1, outside cells that hold a character, the frame is all there is.
  const platform::TextScreen& t = run.frame()->text;
  int checked = 0;
  for (int y = 14; y <= 301; ++y) {
    for (int x = 32; x < 568; ++x) {
      if (t.at(y / 14 + 1, x / 8 + 1).ch != ' ') continue;
      ASSERT_EQ(frame->pixel(x, y), g.pixel(x, y)) << x << "," << y;
      checked += g.pixel(x, y) == kFrameColour;
    }
  }
  EXPECT_GT(checked, 2500);
  // The top edge between the first-record label and REC#.
  for (int x = 88; x < 560; ++x) EXPECT_EQ(kFrameColour, g.pixel(x, 1)) << x;
  EXPECT_EQ(0, g.pixel(100, 0));
}

// The pixels of a line that lie in the plot, from its left to its right edge
// and from y 0 to the bottom edge.
Points insidePlot(const Points& line) {
  Points inside;
  for (const auto& p : line)
    if (p.first >= 40 && p.first <= 560 && p.second >= 0 && p.second <= 300) inside.insert(p);
  return inside;
}

TEST(Chart, PercentBeyondTenIsLimitedAndClipped) {
  ChartData in = hundredRecords();
  for (int i = 1; i <= 100; ++i) in.pctDiff[i] = 0.5f;
  in.pctDiff[60] = -12;
  in.pctDiff[61] = 7;
  ChartRun run = runChart(in, "50\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  Points expected;
  for (int i = 52; i <= 100; ++i) {
    auto y = [&](int day) {
      return static_cast<float>(std::fmax(-10, std::fmin(10, in.pctDiff[day])) * -30.0 + 150);
    };
    Points seg = linePixels(xOf(i - 1, 51, 50), y(i - 1), xOf(i, 51, 50), y(i));
    expected.insert(seg.begin(), seg.end());
  }
  EXPECT_EQ(insidePlot(expected), plotPixels(run.pixels(), kGreen));
  // -12 counts as -10 (y 450) and +7 lies at y -60: the line from one to the
  // other crosses the whole plot, and stops at its edges.
  std::set<int> rows;
  for (const auto& p : plotPixels(run.pixels(), kGreen)) rows.insert(p.second);
  EXPECT_EQ(0, *rows.begin());
  EXPECT_EQ(300, *rows.rbegin());
  EXPECT_EQ(301u, rows.size());
}

TEST(Chart, ValueBeyondTheScaleStopsAtThePlotsEdge) {
  ChartData in = workedExample();
  in.pctDiff[75] = -6.46f;
  ChartRun clipped = runChart(in, "50\n100\nY\n\nQ\n");
  ChartRun today = runChart(workedExample(), "50\n100\nY\n\nQ\n");
  ASSERT_NE(nullptr, clipped.frame());
  ASSERT_NE(nullptr, today.frame());
  const GraphicsScreen& g = clipped.pixels();

  // The two segments of day 75 meet at y 343.8, below the plot; of them only
  // the part down to the bottom edge is drawn, in green where no later line
  // of the same days covers it.
  const float x74 = xOf(74, 51, 50), x75 = xOf(75, 51, 50), x76 = xOf(76, 51, 50);
  Points segments = linePixels(x74, changeY(in.pctDiff[74]), x75, changeY(-6.46f));
  Points second = linePixels(x75, changeY(-6.46f), x76, changeY(in.pctDiff[76]));
  segments.insert(second.begin(), second.end());
  std::unique_ptr<GraphicsScreen> whole = std::make_unique<GraphicsScreen>();
  whole->line(x74, changeY(in.pctDiff[74]), x75, changeY(-6.46f), 1);
  EXPECT_EQ(1, whole->pixel(static_cast<int>(std::nearbyint(x75)), 344));
  Points shown = insidePlot(segments);
  for (const auto& [x, y] : shown) {
    std::uint8_t colour = g.pixel(x, y);
    EXPECT_TRUE(colour == kGreen || colour == kRed || colour == kYellow) << x << "," << y;
  }
  int lowestGreen = 0;
  for (const auto& [x, y] : plotPixels(g, kGreen)) lowestGreen = std::max(lowestGreen, y);
  EXPECT_EQ(300, lowestGreen);

  // Away from the two segments every pixel is drawn as without the off-scale
  // value, and below the plot, in the footer's rows, nothing differs at all.
  const int from = static_cast<int>(std::floor(x74)), to = static_cast<int>(std::ceil(x76));
  for (int y = 0; y < platform::kGraphicsHeight; ++y)
    for (int x = 0; x < platform::kGraphicsWidth; ++x) {
      if (y <= 300 && x >= from && x <= to) continue;
      ASSERT_EQ(today.pixels().pixel(x, y), g.pixel(x, y)) << x << "," << y;
    }
  EXPECT_EQ("AV. ERROR LEVEL 0.037", clipped.text(23, 20, 21));
}

TEST(Chart, FlatPricesLieOnTheBottomEdge) {
  ChartData in = hundredRecords();
  for (int i = 1; i <= 100; ++i) in.price[i] = 21;
  ChartRun run = runChart(in, "50\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  Points bottom;
  for (int x = 40; x <= 560; ++x) bottom.emplace(x, 300);
  EXPECT_EQ(bottom, plotPixels(run.pixels(), kRed));
  EXPECT_EQ(" 22", run.text(1, 1, 3));
  EXPECT_EQ("21.5", run.text(11, 1, 4));
  EXPECT_EQ(" 21", run.text(22, 1, 3));
}

TEST(Chart, DaysAfterTheLastRecordEndTheLines) {
  ChartData in = workedExample();
  for (int i = 90; i <= 100; ++i) in.osc[i] = 200;
  ChartRun run = drawRequest(in, ChartRequest{50, 102, true});
  ASSERT_NE(nullptr, run.frame());
  const GraphicsScreen& g = run.pixels();
  int x100 = static_cast<int>(std::nearbyint(xOf(100, 53, 50)));
  int x101 = static_cast<int>(std::nearbyint(xOf(101, 53, 50)));
  EXPECT_EQ(kRed, g.pixel(x101, 300));
  EXPECT_EQ(kGreen, g.pixel(x101, 150));
  EXPECT_EQ(kYellow, g.pixel(x101, 0));
  EXPECT_EQ(kYellow, g.pixel(x100, 200));
  for (std::uint8_t colour : {kRed, kGreen, kYellow})
    for (const auto& p : plotPixels(g, colour)) EXPECT_GE(x101, p.first) << int{colour};
  EXPECT_EQ("REC# 102 ", run.text(1, 71, 9));
  EXPECT_EQ(" 0 ", run.text(21, 61, 3));
}

TEST(Chart, OneRecordDrawsNoDataLine) {
  ChartRun run = runChart(workedExample(), "1\n100\nY\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  EXPECT_EQ("# 100 ", run.text(1, 6, 6));
  for (std::uint8_t colour : {kRed, kGreen, kYellow})
    EXPECT_TRUE(plotPixels(run.pixels(), colour).empty()) << int{colour};
}

TEST(Chart, RequestReachingBeforeDayOneStartsAtDayZero) {
  ChartData in = hundredRecords();
  for (int i = 1; i <= 100; ++i) {
    in.date[i] = static_cast<float>(930100 + i);
    in.price[i] = static_cast<float>(20 + i % 7);
    in.pctDiff[i] = 1;
  }
  ChartRun run = runChart(in, "50\n30\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  EXPECT_EQ("#-19 ", run.text(1, 6, 5));
  // Day 0 has no data and no date; day 1 lies one step right of the left edge.
  EXPECT_EQ("        ", run.text(21, 7, 8));
  EXPECT_EQ(" 930130 ", run.text(21, 61, 8));
  int x1 = static_cast<int>(std::nearbyint(xOf(1, 0, 50)));
  EXPECT_EQ(51, x1);
  EXPECT_EQ(x1, plotPixels(run.pixels(), kRed).begin()->first);
  EXPECT_EQ(x1, plotPixels(run.pixels(), kGreen).begin()->first);
  EXPECT_EQ(static_cast<int>(std::nearbyint(xOf(30, 0, 50))),
            plotPixels(run.pixels(), kRed).rbegin()->first);
}

TEST(Chart, QuitAnswers) {
  for (const char* keys : {"q\n", "Q\n", "  q\n"}) {
    ChartRun run = runChart(workedExample(), keys);
    EXPECT_EQ(0, run.status) << keys;
    EXPECT_FALSE(run.driver->exhausted) << keys;
    EXPECT_EQ(nullptr, run.frame()) << keys;
    EXPECT_EQ(platform::Mode::Text, platform::machine().mode);
  }
}

TEST(Chart, NumberOfRecordsIsLimited) {
  struct Case {
    const char* answer;
    bool accepted;
  };
  const Case cases[] = {
      {"87", true},      {"88", false},  {"86.5", true},  {"87.5", false}, {"40000", false},
      {"-40000", false}, {"1e9", false}, {"12abc", true}, {"abc", true},   {"-5", true},
  };
  for (const Case& c : cases) {
    ChartRun run = runChart(workedExample(), std::string(c.answer) + "\n");
    ASSERT_TRUE(run.driver->exhausted);
    const platform::TextScreen& last = run.driver->snapshots.back().text;
    if (c.accepted) {
      EXPECT_EQ("ENTER THE LAST RECORD NUMBER TO BE PLOTTED?", rowFrom(last, 16, 1)) << c.answer;
      EXPECT_EQ("", rowFrom(last, 13, 1)) << c.answer;
    } else {
      EXPECT_EQ("ONLY 87 RECORDS CAN BE PLOTTED", rowFrom(last, 13, 1)) << c.answer;
      EXPECT_EQ(14, last.row()) << c.answer;
      EXPECT_EQ(57, last.column()) << c.answer;
      EXPECT_EQ("", rowFrom(last, 16, 1)) << c.answer;
    }
  }
}

TEST(Chart, LastRecordOutsideTheSeriesIsAskedAgain) {
  // The run has 100 records: 101 is refused like 561, with the run's range in the hint.
  for (const char* answer : {"0", "561", "-3", "32767", "101"}) {
    ChartRun run = runChart(workedExample(), std::string("50\n") + answer + "\n");
    ASSERT_TRUE(run.driver->exhausted);
    const platform::TextScreen& last = run.driver->snapshots.back().text;
    EXPECT_EQ("ENTER THE LAST RECORD NUMBER TO BE PLOTTED?", rowFrom(last, 16, 1)) << answer;
    EXPECT_EQ("RECORD NUMBERS RUN FROM 1 TO 100", rowFrom(last, 17, 1)) << answer;
    EXPECT_EQ(16, last.row()) << answer;
    EXPECT_EQ("", rowFrom(last, 18, 1)) << answer;
  }
  ChartRun run = runChart(workedExample(), "50\n561\n100\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  EXPECT_EQ("REC# 100 ", run.text(1, 71, 9));
}

// Enter alone at both number questions plots all that can be plotted, up to
// the run's last record; each empty answer stands for its figure on its own.
TEST(Chart, EmptyAnswersPlotAllThatCanBePlotted) {
  struct Case {
    const char* keys;
    const char* firstLabel;
    const char* lastLabel;
    const char* firstDate;
  };
  const Case cases[] = {
      {"\n\nN\n\nQ\n", "# 14 ", "REC# 100 ", " 930114 "},
      {"\n90\nN\n\nQ\n", "# 4 ", "REC# 90 ", " 0      "},
      {"20\n\nN\n\nQ\n", "# 81 ", "REC# 100 ", " 930181 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    ChartRun run = runChart(workedExample(), c.keys);
    EXPECT_EQ(0, run.status);
    ASSERT_NE(nullptr, run.frame());
    const std::string first = c.firstLabel;
    const std::string last = c.lastLabel;
    EXPECT_EQ(first, run.text(1, 6, first.size()));
    EXPECT_EQ(last, run.text(1, 71, last.size()));
    EXPECT_EQ(c.firstDate, run.text(21, 7, 8));
    EXPECT_FALSE(plotPixels(run.pixels(), kRed).empty());
    EXPECT_EQ(std::string::npos, run.driver->transcript.find("RECORD NUMBERS RUN FROM"));
  }
  ChartRun all = runChart(workedExample(), "\n\nN\n\nQ\n");
  EXPECT_EQ(" 930200 ", all.text(21, 61, 8));
  EXPECT_EQ(std::string::npos, all.driver->transcript.find("ONLY"));
}

// Whatever is typed at the footer's prompt ends it: no "Redo from start",
// and the chart does not scroll, however long the answer.
TEST(Chart, AnyLineEndsTheContinuePromptAndTheChartStays) {
  for (const char* answer : {"", "x", "abc,1 x", "an answer far longer than the rest of its row"}) {
    SCOPED_TRACE(answer);
    ChartRun run = runChart(workedExample(), std::string("50\n100\nN\n") + answer + "\nQ\n");
    EXPECT_EQ(0, run.status);
    EXPECT_FALSE(run.driver->exhausted);
    EXPECT_EQ(std::string::npos, run.driver->transcript.find("Redo from start"));
    const ScriptedDriver::Snapshot* last = nullptr;
    for (const auto& shot : run.driver->snapshots) {
      if (shot.mode != platform::Mode::Graphics) continue;
      last = &shot;
      EXPECT_EQ(0, shot.text.scrolls());
      EXPECT_EQ("# 51 ", shot.text.rowText(1).substr(5, 5));
      EXPECT_EQ(23, shot.text.row());
      EXPECT_EQ("", rowFrom(shot.text, 24, 1));
    }
    ASSERT_NE(nullptr, last);
    // The answer keeps what fits after the prompt; the rest is not taken.
    EXPECT_EQ(std::string(answer).substr(0, 7), rowFrom(last->text, 23, 74));
    EXPECT_EQ("* HIT ENTER TO CONTINUE *? ", last->text.rowText(23).substr(46, 27));
  }
}

TEST(Chart, NegativeNumberOfRecordsDrawsAnEmptyChart) {
  ChartRun run = runChart(workedExample(), "-5\n100\nY\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  EXPECT_EQ("# 106 ", run.text(1, 6, 6));
  EXPECT_EQ("3001", run.text(1, 1, 4));
  for (std::uint8_t colour : {kRed, kGreen, kYellow})
    EXPECT_TRUE(plotPixels(run.pixels(), colour).empty()) << int{colour};
  ChartRun far = runChart(workedExample(), "-500\n100\nY\n\nQ\n");
  ASSERT_NE(nullptr, far.frame());
  EXPECT_EQ("# 601 ", far.text(1, 6, 6));
  EXPECT_EQ("        ", far.text(21, 7, 8));
}

TEST(Chart, SecondPassShowsAnotherStretch) {
  ChartRun run = runChart(workedExample(), "50\n100\nN\n\n20\n60\nN\n\nQ\n");
  ASSERT_NE(nullptr, run.frame(1));
  EXPECT_EQ("# 41 ", run.frame(1)->text.rowText(1).substr(5, 5));
  EXPECT_EQ("REC# 60 ", run.frame(1)->text.rowText(1).substr(70, 8));
  // Days 41 to 60 span 20 (day 53) to 30 (day 50); day 40 at 10 is left out.
  EXPECT_EQ(" 30", run.frame(1)->text.rowText(1).substr(0, 3));
  EXPECT_EQ(" 25", run.frame(1)->text.rowText(11).substr(0, 3));
  EXPECT_EQ(" 20", run.frame(1)->text.rowText(22).substr(0, 3));
}

// A whole chart of a run of 250 days, as a developer would look at it.
ChartData realisticRun() {
  ChartData in;
  in.recordCount = 250;
  in.ticker = "GHV";
  in.avgP = 0.0213f;
  for (int i = 10; i <= 250; ++i) {
    in.date[i] = static_cast<float>(940000 + (i / 21) * 100 + i % 21 + 1);
    in.price[i] = static_cast<float>(
        std::round((31 + 4 * std::sin(i / 23.0) + 1.2 * std::sin(i / 4.1) + i * 0.012) * 8) / 8);
    in.pctDiff[i] = static_cast<float>(1.8 * std::sin(i / 3.3) + 0.9 * std::cos(i / 1.7));
  }
  // The 15-day stochastic of the prices, as a pixel row: 0 at the high, 300 at the low.
  for (int i = 24; i <= 250; ++i) {
    float high = in.price[i], low = in.price[i];
    for (int k = i - 14; k <= i; ++k) {
      high = std::max(high, in.price[k]);
      low = std::min(low, in.price[k]);
    }
    in.osc[i] = static_cast<std::int16_t>(
        high > low ? std::nearbyint(300 * (high - in.price[i]) / (high - low)) : 150);
  }
  in.pctDiff[200] = 6.5f;
  in.pctDiff[201] = -11;
  return in;
}

std::filesystem::path buildDirectory() {
  std::error_code ignored;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return exe.empty() ? std::filesystem::current_path() : exe.parent_path();
}

TEST(Chart, GoldenPicture) {
  ChartRun run = runChart(realisticRun(), "200\n250\nY\n\nQ\n");
  ASSERT_NE(nullptr, run.frame());
  const std::string golden = std::string(SOURCE_DIR) + "/tests/golden/chart.png";
  std::unique_ptr<GraphicsScreen> expected = platform::readPng(golden);
  if (expected && expected->pixels() == run.pixels().pixels()) return;
  std::filesystem::path actual = buildDirectory() / "chart.actual.png";
  ASSERT_TRUE(platform::writePng(run.pixels(), actual.string()));
  ADD_FAILURE() << "the chart differs from " << golden << "; the new picture is " << actual;
}

}  // namespace
}  // namespace predictor
