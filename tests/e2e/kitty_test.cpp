#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/terminal_picture.h"
#include "tests/e2e/tmux_session.h"
#include "tests/e2e/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"
#include "tests/support/wait_for.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Why these tests cannot run here, or empty when they can.
std::string missingTools() {
  for (const char* tool : {"Xvfb", "kitty", "xwininfo", "xdotool"}) {
    if (!e2e::onPath(tool)) return std::string(tool) + " is not installed";
  }
  if (::access(e2e::kImport, X_OK) != 0) return "ImageMagick's import is not installed";
  return {};
}

// kitty on a private X server, drawn by Mesa's software renderer, with cells
// of whole pixels and no padding, running one shell command in `directory`.
// What the command writes is logged, so that a test can wait for a prompt.
class Kitty {
 public:
  Kitty(const e2e::XvfbServer& x, const std::filesystem::path& directory,
        const std::string& command)
      : display_(x.display()),
        log_(directory / "kitty.log"),
        title_("tollan-kitty-" + std::to_string(::getpid())),
        kitty_("env", {.arguments = {"DISPLAY=" + display_,
                                     "LIBGL_ALWAYS_SOFTWARE=1",
                                     "kitty",
                                     "--config",
                                     "NONE",
                                     "--dump-bytes",
                                     log_.string(),
                                     "--title",
                                     title_,
                                     "-o",
                                     "font_size=12",
                                     "-o",
                                     "window_padding_width=0",
                                     "-o",
                                     "placement_strategy=top-left",
                                     "-o",
                                     "initial_window_width=" + std::to_string(kColumns) + "c",
                                     "-o",
                                     "initial_window_height=" + std::to_string(kRows) + "c",
                                     "-o",
                                     "remember_window_size=no",
                                     "-o",
                                     "background=#000000",
                                     "-o",
                                     "foreground=#ffffff",
                                     "/bin/sh",
                                     "-c",
                                     command},
                       .directory = directory,
                       .timeout = std::chrono::seconds(120)}) {}

  // The window's id once it is mapped; empty when it never is.
  std::string id() {
    if (id_.empty()) {
      testing_support::waitFor(
          [&] {
            const std::string found =
                e2e::commandOutput("xwininfo -display " + display_ + " -name " + title_ +
                                   " 2>/dev/null | sed -n "
                                   "'s/.*Window id: \\(0x[0-9a-fA-F]*\\).*/\\1/p'");
            id_ = found.substr(0, found.find('\n'));
            return !id_.empty();
          },
          e2e::kPictureTimeout);
    }
    return id_;
  }

  // Waits until the command has written `text` since the text waited for last.
  bool waitForText(const std::string& text) {
    return testing_support::waitFor(
        [&] {
          const std::string written = log();
          const std::size_t at = written.find(text, seen_);
          if (at == std::string::npos) return false;
          seen_ = at + text.size();
          return true;
        },
        e2e::kPictureTimeout);
  }
  std::string log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Types `keys` into the window; xdotool types '\n' as Enter.
  void type(const std::string& keys) {
    e2e::commandOutput("DISPLAY=" + display_ + " xdotool windowfocus --sync " + id() +
                       " type --delay 20 " + e2e::TmuxSession::quote(keys));
  }
  std::optional<e2e::Image> screenshot() { return e2e::importScreenshot(display_, id()); }
  std::string errors() const { return kitty_.errorsSoFar(); }

 private:
  std::string display_;
  std::filesystem::path log_;
  std::string title_;
  testing_support::ChildProcess kitty_;
  std::string id_;
  std::size_t seen_ = 0;
};

// Answers each step once its prompt shows.
bool answer(Kitty& kitty, const e2e::Step* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!kitty.waitForText(steps[i].prompt)) {
      ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\"";
      return false;
    }
    kitty.type(steps[i].keys);
  }
  return true;
}

// kitty answers the query of its graphics protocol: the chart comes as one
// image of its own, placed and sized as a sixel image would be, drawn again
// after a resize, and deleted when the chart ends.
TEST(Kitty, ChartInKittyAsAnImage) {
  const std::string missing = missingTools();
  if (!missing.empty()) SKIP_WITHOUT_INSTALLED_TOOL(missing);
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  std::shared_ptr<const platform::GraphicsScreen> chart = e2e::chartInProcess();
  ASSERT_TRUE(chart) << "the run never showed its chart";

  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  Kitty kitty(x, dir.path(),
              "env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 " +
                  e2e::TmuxSession::quote(TOLLAN_BIN) + "; echo $? >status");
  ASSERT_FALSE(kitty.id().empty()) << "kitty did not start: " << kitty.errors();
  ASSERT_TRUE(answer(kitty, e2e::kToChart, std::size(e2e::kToChart)));
  ASSERT_TRUE(kitty.waitForText("\x1b_Ga=T,f=100,")) << "no image in kitty's protocol";
  std::optional<e2e::Image> first = kitty.screenshot();
  ASSERT_TRUE(first);
  const int cellWidth = first->width / kColumns;
  const int cellHeight = first->height / kRows;
  std::string why = "no screenshot";
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = kitty.screenshot();
        if (shot) why = e2e::differences(*shot, *chart, cellWidth, cellHeight);
        return shot && why.empty();
      },
      e2e::kPictureTimeout))
      << why;

  // A larger window: the picture is drawn again at its new size and place.
  const int width = 100 * cellWidth, height = 40 * cellHeight;
  e2e::commandOutput("DISPLAY=" + x.display() + " xdotool windowsize --sync " + kitty.id() + " " +
                     std::to_string(width) + " " + std::to_string(height));
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = kitty.screenshot();
        if (!shot) return false;
        why = shot->width == width && shot->height == height
                  ? e2e::differences(*shot, *chart, cellWidth, cellHeight)
                  : "a window of " + std::to_string(shot->width) + " x " +
                        std::to_string(shot->height);
        return why.empty();
      },
      e2e::kPictureTimeout))
      << why;

  // Enter ends the chart: the dialogue is back, and no image is left.
  kitty.type("\n");
  ASSERT_TRUE(kitty.waitForText("\x1b_Ga=d,d=I,")) << "the image was not deleted";
  ASSERT_TRUE(kitty.waitForText(e2e::kAfterChart[0].prompt));
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = kitty.screenshot();
        return shot && !e2e::showsChartColours(*shot);
      },
      e2e::kPictureTimeout))
      << "the chart stays on the terminal";
  kitty.type(e2e::kAfterChart[0].keys);
  ASSERT_TRUE(answer(kitty, e2e::kAfterChart + 1, std::size(e2e::kAfterChart) - 1));
  EXPECT_TRUE(
      testing_support::waitFor([&] { return dir.read("status") == "0\n"; }, e2e::kPictureTimeout))
      << dir.read("status");
}

// tmux does not pass kitty's query on, and answers the device attributes
// itself: inside it the chart stays in braille cells.
TEST(Kitty, ChartInTmuxInsideKittyStaysBraille) {
  const std::string missing = missingTools();
  if (!missing.empty()) SKIP_WITHOUT_INSTALLED_TOOL(missing);
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  e2e::TmuxSession tmux;
  ASSERT_TRUE(
      tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=", "WAYLAND_DISPLAY="}));
  Kitty kitty(x, dir.path(), "LC_ALL=C.UTF-8 tmux -L " + tmux.socket() + " attach -t main");
  ASSERT_FALSE(kitty.id().empty()) << "kitty did not start: " << kitty.errors();
  for (const e2e::Step& step : e2e::kToChart) {
    ASSERT_TRUE(tmux.waitForText(step.prompt, e2e::kPictureTimeout)) << tmux.capture();
    tmux.sendKeys(step.keys);
  }
  ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", e2e::kPictureTimeout)) << tmux.capture();
  EXPECT_EQ(std::string::npos, kitty.log().find("\x1b_G")) << "kitty's protocol reached kitty";
  int rowsWithDots = 0;
  for (int row = 1; row <= 22; ++row) {
    // Braille dots are U+2800..U+28FF: E2 A0..A3 in UTF-8.
    const std::string text = tmux.row(row);
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      if (text.compare(i, 1, "\xE2") == 0 && static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
          static_cast<unsigned char>(text[i + 1]) <= 0xA3) {
        ++rowsWithDots;
        break;
      }
    }
  }
  EXPECT_GE(rowsWithDots, 15) << tmux.capture();
  tmux.sendKeys("\n");
  for (const e2e::Step& step : e2e::kAfterChart) {
    ASSERT_TRUE(tmux.waitForText(step.prompt, e2e::kPictureTimeout)) << tmux.capture();
    tmux.sendKeys(step.keys);
  }
  EXPECT_EQ(0, tmux.waitForExit(e2e::kPictureTimeout).value_or(-1));
}

}  // namespace
