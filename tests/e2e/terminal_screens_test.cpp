#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace {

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

// Every screen of the full run, from the menu through the braille chart with
// the oscillator back to the menu, is the one recorded, cell for cell with its
// colours, however few bytes reach the terminal to show it.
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
    std::string shown;
    ASSERT_TRUE(tmux.waitFor(
        [&] {
          shown = tmux.capture(true);
          return shown == expected;
        },
        kTimeout))
        << "screen " << screen << " shows\n"
        << shown << "\ninstead of\n"
        << expected;
    tmux.sendKeys(keys[screen]);
  }
  EXPECT_EQ(0, tmux.waitForExit(kTimeout).value_or(-1));
}

}  // namespace
