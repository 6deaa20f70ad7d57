#include "platform/sixel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/terminal_picture.h"
#include "tests/e2e/tmux_session.h"
#include "tests/e2e/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"
#include "tests/support/wait_for.h"

namespace {

using e2e::onPath;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Why these tests cannot run here, or empty when they can.
std::string missingTools() {
  for (const char* tool : {"Xvfb", "xterm", "xwininfo", "xdotool"}) {
    if (!onPath(tool)) return std::string(tool) + " is not installed";
  }
  if (::access(e2e::kImport, X_OK) != 0) return "ImageMagick's import is not installed";
  return {};
}

// xterm as a VT340 with cells of whole pixels and no border, on a private X
// server, running one shell command in `directory`. What the command writes
// is logged, so that a test can wait for a prompt.
class Xterm {
 public:
  Xterm(const e2e::XvfbServer& x, const std::filesystem::path& directory,
        const std::string& command)
      : display_(x.display()),
        log_(directory / "xterm.log"),
        title_("tollan-e2e-" + std::to_string(::getpid())),
        xterm_("xterm", {.arguments = {"-display",    display_,
                                       "-ti",         "vt340",
                                       "-u8",         "-b",
                                       "0",           "+sb",
                                       "-bg",         "black",
                                       "-fg",         "white",
                                       "-fa",         "DejaVu Sans Mono",
                                       "-fs",         "12",
                                       "-geometry",   "80x25",
                                       "-title",      title_,
                                       "-l",          "-lf",
                                       log_.string(), "-e",
                                       "/bin/sh",     "-c",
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
  // What xterm itself reported, for a failure message.
  std::string errors() const { return xterm_.errorsSoFar(); }
  std::string log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Types `keys` into the window; xdotool types '\n' as Enter.
  void type(const std::string& keys) {
    e2e::commandOutput("DISPLAY=" + display_ + " xdotool windowfocus --sync " + id() +
                       " type --delay 20 " + e2e::TmuxSession::quote(keys));
  }

  // The window as ImageMagick's import reads it from the server.
  std::optional<e2e::Image> screenshot() { return e2e::importScreenshot(display_, id()); }

 private:
  std::string display_;
  std::filesystem::path log_;
  std::string title_;
  testing_support::ChildProcess xterm_;
  std::string id_;
  std::size_t seen_ = 0;
};

// Answers each step once its prompt has been written.
bool answer(Xterm& xterm, const e2e::Step* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!xterm.waitForText(steps[i].prompt)) {
      ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\"";
      return false;
    }
    xterm.type(steps[i].keys);
  }
  return true;
}

// A terminal that answers DA1 with attribute 4 gets the chart as one sixel
// image that fills it at the 4:3 of the monitor, and loses it again when
// the chart ends; Tollan itself has no display to open a window on.
TEST(Sixel, ChartInXtermAsAVt340) {
  const std::string missing = missingTools();
  if (!missing.empty()) SKIP_WITHOUT_INSTALLED_TOOL(missing);
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  std::shared_ptr<const platform::GraphicsScreen> chart = e2e::chartInProcess();
  ASSERT_TRUE(chart) << "the run never showed its chart";

  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  Xterm xterm(x, dir.path(),
              "env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 " +
                  e2e::TmuxSession::quote(TOLLAN_BIN) + "; echo $? >status");
  ASSERT_FALSE(xterm.id().empty()) << "xterm did not start: " << xterm.errors();
  ASSERT_TRUE(answer(xterm, e2e::kToChart, std::size(e2e::kToChart)));
  ASSERT_TRUE(xterm.waitForText("\x1bP9;1;0q")) << "no sixel image";
  std::optional<e2e::Image> first = xterm.screenshot();
  ASSERT_TRUE(first);
  // The window is 80 x 25 cells without a border.
  const int cellWidth = first->width / kColumns;
  const int cellHeight = first->height / kRows;
  std::string why = "no screenshot";
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = xterm.screenshot();
        if (shot) why = e2e::differences(*shot, *chart, cellWidth, cellHeight);
        return shot && why.empty();
      },
      e2e::kPictureTimeout))
      << why;

  // A larger window: the picture is drawn again at its new place, and the
  // old one is gone.
  const int width = 100 * cellWidth, height = 40 * cellHeight;
  e2e::commandOutput("DISPLAY=" + x.display() + " xdotool windowsize --sync " + xterm.id() + " " +
                     std::to_string(width) + " " + std::to_string(height));
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = xterm.screenshot();
        if (!shot) return false;
        why = shot->width == width && shot->height == height
                  ? e2e::differences(*shot, *chart, cellWidth, cellHeight)
                  : "a window of " + std::to_string(shot->width) + " x " +
                        std::to_string(shot->height);
        return why.empty();
      },
      e2e::kPictureTimeout))
      << why;

  // Enter ends the chart: the dialogue is back, and the image gone.
  xterm.type("\n");
  ASSERT_TRUE(xterm.waitForText(e2e::kAfterChart[0].prompt));
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        std::optional<e2e::Image> shot = xterm.screenshot();
        return shot && !e2e::showsChartColours(*shot);
      },
      e2e::kPictureTimeout))
      << "the chart stays on the terminal";
  xterm.type(e2e::kAfterChart[0].keys);
  ASSERT_TRUE(answer(xterm, e2e::kAfterChart + 1, std::size(e2e::kAfterChart) - 1));
  EXPECT_TRUE(
      testing_support::waitFor([&] { return dir.read("status") == "0\n"; }, e2e::kPictureTimeout))
      << dir.read("status");
}

// tmux answers DA1 itself, without attribute 4: inside it the chart stays in
// braille cells, even when the terminal around it draws sixel images.
TEST(Sixel, ChartInTmuxInsideXtermStaysBraille) {
  const std::string missing = missingTools();
  if (!missing.empty()) SKIP_WITHOUT_INSTALLED_TOOL(missing);
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  e2e::TmuxSession tmux;
  ASSERT_TRUE(
      tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=", "WAYLAND_DISPLAY="}));
  Xterm xterm(x, dir.path(), "LC_ALL=C.UTF-8 tmux -L " + tmux.socket() + " attach -t main");
  ASSERT_FALSE(xterm.id().empty()) << "xterm did not start: " << xterm.errors();
  for (const e2e::Step& step : e2e::kToChart) {
    ASSERT_TRUE(tmux.waitForText(step.prompt, e2e::kPictureTimeout)) << tmux.capture();
    tmux.sendKeys(step.keys);
  }
  ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", e2e::kPictureTimeout)) << tmux.capture();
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
  EXPECT_EQ(std::string::npos, xterm.log().find("\x1bP")) << "a sixel image reached xterm";
  tmux.sendKeys("\n");
  for (const e2e::Step& step : e2e::kAfterChart) {
    ASSERT_TRUE(tmux.waitForText(step.prompt, e2e::kPictureTimeout)) << tmux.capture();
    tmux.sendKeys(step.keys);
  }
  EXPECT_EQ(0, tmux.waitForExit(e2e::kPictureTimeout).value_or(-1));
}

}  // namespace
