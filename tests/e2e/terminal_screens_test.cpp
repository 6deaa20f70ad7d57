#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/captured_cells.h"
#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace {

using e2e::showsTheSame;

constexpr std::chrono::seconds kTimeout{60};

std::string goldenScreen(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%02d.screen", number);
  std::ifstream in(std::filesystem::path(SOURCE_DIR) / "tests/golden/terminal" / name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TerminalScreens, ABlankIsTheSameInAnyForegroundButUnderTheCursor) {
  // The menu's row of white text on black ends in blanks of bright white; in
  // grey they look the same.
  const std::string recorded = "\x1b[37m\x1b[40mab\x1b[97m  \n\x1b[37mc";
  struct Case {
    const char* shown;
    int cursorColumn;
    bool same;
  } cases[] = {
      {"\x1b[37m\x1b[40mab\x1b[97m  \n\x1b[37mc", 3, true},
      {"\x1b[37;40mab  \nc", 0, true},
      {"\x1b[37;40mab  \nc", 3, false},
      {"\x1b[37;40mab\x1b[97m  \nc", 3, false},
      {"\x1b[37;40ma\x1b[97mb  \nc", 0, false},
      {"\x1b[37;40mab\x1b[41m  \nc", 0, false},
      {"\x1b[37;40mab  \x1b[7m\nc", 0, false},
      {"\x1b[37;40mab  \nd", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, showsTheSame(recorded, c.shown, 0, c.cursorColumn))
        << c.shown << " with the cursor at column " << c.cursorColumn;
  }
}

// Every screen of the full run, from the menu through the braille chart with
// the oscillator back to the menu, is the one recorded, cell for cell with its
// colours (a blank's foreground only under the cursor), however few bytes
// reach the terminal to show it.
TEST(TerminalScreens, FullRunShowsEveryScreenCellForCell) {
  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  e2e::TmuxSession tmux;
  ASSERT_TRUE(
      tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=", "WAYLAND_DISPLAY="}));
  std::vector<const char*> keys;
  for (const e2e::Step& step : e2e::kToChart) keys.push_back(step.keys);
  keys.push_back("\n");
  for (const e2e::Step& step : e2e::kAfterChart) keys.push_back(step.keys);
  for (std::size_t screen = 0; screen < keys.size(); ++screen) {
    const std::string expected = goldenScreen(static_cast<int>(screen));
    ASSERT_FALSE(expected.empty()) << screen;
    std::string shown, difference;
    ASSERT_TRUE(tmux.waitFor(
        [&] {
          shown = tmux.capture(true);
          std::istringstream cursor(
              tmux.output("display-message -p -t main '#{cursor_y} #{cursor_x}'"));
          int row = -1, column = -1;
          cursor >> row >> column;
          return showsTheSame(expected, shown, row, column, &difference);
        },
        kTimeout))
        << "screen " << screen << ", " << difference << ", shows\n"
        << shown << "\ninstead of\n"
        << expected;
    tmux.sendKeys(keys[screen]);
  }
  EXPECT_EQ(0, tmux.waitForExit(kTimeout).value_or(-1));
}

}  // namespace
