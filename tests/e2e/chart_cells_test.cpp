#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr std::chrono::seconds kTimeout{60};

// The column (from 1) at which `text` starts in `row`, counting characters,
// not bytes; 0 when the row does not hold it.
int columnOf(const std::string& row, const std::string& text) {
  const std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (std::size_t i = 0; i < at; ++i) column += (row[i] & 0xC0) != 0x80 ? 1 : 0;
  return column;
}

// The number of characters of a row.
int widthOf(const std::string& row) {
  int width = 0;
  for (char c : row) width += (c & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

bool hasBraille(const std::string& row) {
  // U+2800..U+28FF: E2 A0..A3 in UTF-8.
  for (std::size_t i = 0; i + 2 < row.size(); ++i) {
    const auto next = static_cast<unsigned char>(row[i + 1]);
    if (row[i] == '\xE2' && next >= 0xA0 && next <= 0xA3) return true;
  }
  return false;
}

// Tollan in tmux, with no display, run up to its chart.
struct ChartInTmux {
  ChartInTmux(int columns, int rows, const std::vector<std::string>& environment) {
    e2e::copySampleData(dir.path());
    std::vector<std::string> settings = {"DISPLAY=", "WAYLAND_DISPLAY="};
    settings.insert(settings.end(), environment.begin(), environment.end());
    started = tmux.start(TOLLAN_BIN, dir.path().string(), columns, rows, settings);
  }
  bool toChart() {
    for (const e2e::Step& step : e2e::kToChart) {
      if (!tmux.waitForText(step.prompt, kTimeout)) return false;
      tmux.sendKeys(step.keys);
    }
    return tmux.waitForText("HIT ENTER TO CONTINUE", kTimeout);
  }
  bool toEnd() {
    tmux.sendKeys("\n");
    for (const e2e::Step& step : e2e::kAfterChart) {
      if (!tmux.waitForText(step.prompt, kTimeout)) return false;
      tmux.sendKeys(step.keys);
    }
    return tmux.waitForExit(kTimeout).value_or(-1) == 0;
  }

  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;
  bool started = false;
};

// In a terminal of 160 x 50 the chart takes all of it, with four times the
// dots and its texts at the matching places; text screens keep to 80 x 25.
TEST(ChartCells, LargerTerminalGetsTheWholeChart) {
  ChartInTmux run(160, 50, {});
  ASSERT_TRUE(run.started);
  e2e::TmuxSession& tmux = run.tmux;
  ASSERT_TRUE(tmux.waitForText(e2e::kToChart[0].prompt, kTimeout)) << tmux.capture();
  EXPECT_EQ("TOLLAN - THE NEXT-DAY STOCK PRICE PREDICTOR", tmux.row(4));
  for (int row = 1; row <= 50; ++row) EXPECT_LE(widthOf(tmux.row(row)), 80) << tmux.capture();
  ASSERT_TRUE(run.toChart()) << tmux.capture();

  // Text row 1 shows on terminal row 2, the footer's row 23 on row 46; the
  // last record number starts at column 71 of 80, 141 of 160. The first
  // record number, one blank after the top price label, stays beside it.
  EXPECT_EQ(141, columnOf(tmux.row(2), "REC# 452")) << tmux.capture();
  EXPECT_NE(0, columnOf(tmux.row(2), " # 353")) << tmux.capture();
  EXPECT_EQ(1, columnOf(tmux.row(46), "STOCK SYMBOL CC")) << tmux.capture();
  int rowsWithDots = 0, widest = 0;
  for (int row = 1; row <= 50; ++row) {
    const std::string text = tmux.row(row);
    rowsWithDots += hasBraille(text) ? 1 : 0;
    widest = std::max(widest, widthOf(text));
  }
  EXPECT_GE(rowsWithDots, 40) << tmux.capture();
  EXPECT_GT(widest, 140) << tmux.capture();

  tmux.sendKeys("\n");
  ASSERT_TRUE(tmux.waitForText(e2e::kAfterChart[0].prompt, kTimeout)) << tmux.capture();
  for (int row = 1; row <= 50; ++row) {
    EXPECT_FALSE(hasBraille(tmux.row(row))) << tmux.capture();
    EXPECT_LE(widthOf(tmux.row(row)), 80) << tmux.capture();
  }
  for (std::size_t i = 1; i <= 2; ++i) {
    tmux.sendKeys(e2e::kAfterChart[i - 1].keys);
    ASSERT_TRUE(tmux.waitForText(e2e::kAfterChart[i].prompt, kTimeout)) << tmux.capture();
  }
  tmux.sendKeys(e2e::kAfterChart[2].keys);
  EXPECT_EQ(0, tmux.waitForExit(kTimeout).value_or(-1));
}

// TOLLAN_CHART=plain draws the chart in plain characters, even in UTF-8.
TEST(ChartCells, PlainCharactersWhenForced) {
  ChartInTmux run(80, 25, {"TOLLAN_CHART=plain"});
  ASSERT_TRUE(run.started);
  e2e::TmuxSession& tmux = run.tmux;
  ASSERT_TRUE(run.toChart()) << tmux.capture();
  int lines = 0;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = tmux.row(row);
    EXPECT_FALSE(hasBraille(text)) << tmux.capture();
    lines += text.find("--") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(lines, 3) << tmux.capture();
  EXPECT_EQ("STOCK SYMBOL CC", tmux.row(23).substr(0, 15)) << tmux.capture();
  EXPECT_TRUE(run.toEnd()) << tmux.capture();
}

}  // namespace
