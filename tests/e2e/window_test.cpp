#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/program.h"
#include "platform/graphics_screen.h"
#include "platform/keyboard.h"
#include "platform/window_presenter.h"
#include "predictor/menu.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"
#include "tests/support/wait_for.h"

namespace {

constexpr std::chrono::seconds kTimeout{15};

bool waitFor(const std::function<bool()>& condition) {
  return testing_support::waitFor(condition, kTimeout);
}

// An X server of its own on a free display number, which it picks itself and
// writes to its standard output.
class XvfbServer {
 public:
  XvfbServer()
      : server_("Xvfb", {.arguments = {"-displayfd", "1", "-screen", "0", "1024x768x24",
                                       "-nolisten", "tcp"}}) {
    std::string written;
    if (server_.started()) {
      waitFor([&] {
        written = server_.outputSoFar();
        return written.find('\n') != std::string::npos || server_.hasEnded();
      });
    }
    const std::size_t end = written.find('\n');
    if (end != std::string::npos) display_ = ":" + written.substr(0, end);
  }
  ~XvfbServer() {
    // SIGTERM lets the server remove its lock file and socket.
    server_.signal(SIGTERM);
    server_.wait(kTimeout);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  testing_support::ChildProcess server_;
  std::string display_;
};

// Runs a shell command and returns what it printed.
std::string commandOutput(const std::string& command) {
  return testing_support::runChild("/bin/sh", {.arguments = {"-c", command}, .timeout = kTimeout})
      .out;
}

// A screenshot as 0xRRGGBB values.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

// The id of the window titled "Tollan chart", or empty when there is none.
// xwininfo is asked because it also reads a title set as UTF-8, which xwd
// and xdotool do not find.
std::string windowId(const std::string& display) {
  const std::string id = commandOutput("xwininfo -display " + display +
                                       " -name 'Tollan chart' 2>/dev/null | sed -n "
                                       "'s/.*Window id: \\(0x[0-9a-fA-F]*\\).*/\\1/p'");
  return id.substr(0, id.find('\n'));
}

// The chart window as xwd dumps it: a big-endian header, a colour
// table, then the pixels in the byte order the header names.
std::optional<Image> screenshot(const std::string& display) {
  std::string id = windowId(display);
  if (id.empty()) return std::nullopt;
  const std::string dump =
      commandOutput("xwd -silent -display " + display + " -id " + id + " 2>/dev/null");
  auto card = [&](std::size_t index) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
      v = (v << 8) | static_cast<unsigned char>(dump[4 * index + i]);
    return v;
  };
  if (dump.size() < 100) return std::nullopt;
  const std::uint32_t headerSize = card(0), byteOrder = card(7), bitsPerPixel = card(11),
                      bytesPerLine = card(12), redMask = card(14), greenMask = card(15),
                      blueMask = card(16), colours = card(19);
  Image image;
  image.width = static_cast<int>(card(4));
  image.height = static_cast<int>(card(5));
  const std::size_t start = headerSize + 12 * colours;
  if (bitsPerPixel != 32 || dump.size() < start + bytesPerLine * image.height) return std::nullopt;
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && !(mask & 1)) mask >>= 1, ++shift;
    return ((pixel >> shift) & mask) & 0xFF;
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(dump.data()) + start + y * bytesPerLine + 4 * x;
      const std::uint32_t pixel = byteOrder == 0 ? p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24
                                                 : p[3] | p[2] << 8 | p[1] << 16 | p[0] << 24;
      image.pixels.push_back(channel(pixel, redMask) << 16 | channel(pixel, greenMask) << 8 |
                             channel(pixel, blueMask));
    }
  }
  return image;
}

// The window shows the screen when every window row is, in the PC palette, a
// screen row within one of where 350 rows stretched to the window's height
// put it. Empty when it does; otherwise what differs.
std::string differences(const Image& shot, const platform::GraphicsScreen& screen) {
  const int scale = shot.width / platform::kWindowWidth;
  if (scale < 1 || shot.width != scale * platform::kWindowWidth ||
      shot.height != scale * platform::kWindowHeight) {
    return "window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  }
  auto rowMatches = [&](int windowRow, int screenRow) {
    if (screenRow < 0 || screenRow >= platform::kGraphicsHeight) return false;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t colour = screen.pixel(x / scale, screenRow);
      if (shot.at(x, windowRow) != platform::kPcPalette[colour]) return false;
    }
    return true;
  };
  for (int y = 0; y < shot.height; ++y) {
    const int expected = y * platform::kGraphicsHeight / shot.height;
    if (!rowMatches(y, expected) && !rowMatches(y, expected - 1) && !rowMatches(y, expected + 1)) {
      return "window row " + std::to_string(y) + " is not screen row " + std::to_string(expected);
    }
  }
  return {};
}

// A screen with the frame of a chart, lines in the chart's colours and text.
std::unique_ptr<platform::GraphicsScreen> chartLikeScreen() {
  auto screen = std::make_unique<platform::GraphicsScreen>();
  screen->clear(0);
  const float frame[][4] = {{40, 300, 560, 300}, {40, 1, 40, 300},   {170, 1, 170, 300},
                            {300, 1, 300, 300},  {430, 1, 430, 300}, {40, 150, 560, 150},
                            {40, 1, 560, 1},     {560, 1, 560, 300}};
  for (const auto& l : frame) screen->line(l[0], l[1], l[2], l[3], 7);
  for (int i = 0; i < 50; ++i) {
    const float x1 = 40 + i * 10.4f, x2 = x1 + 10.4f;
    screen->line(x1, 20 + i * 5, x2, 25 + i * 5, 12);
    screen->line(x1, 150 + (i % 7) * 9, x2, 150 + ((i + 1) % 7) * 9, 10);
    screen->line(x1, 290 - i * 4, x2, 286 - i * 4, 14);
  }
  const std::string footer = "STOCK SYMBOL CC";
  for (std::size_t i = 0; i < footer.size(); ++i) {
    screen->drawGlyph(23, 1 + static_cast<int>(i), static_cast<unsigned char>(footer[i]), 15, 0);
  }
  for (int colour = 0; colour < 16; ++colour)
    screen->line(8 + colour * 4, 340, 11 + colour * 4, 349, static_cast<std::uint8_t>(colour));
  return screen;
}

TEST(Window, ShowsTheGraphicsScreenAndPassesItsKeys) {
  XvfbServer x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  std::unique_ptr<platform::GraphicsScreen> screen = chartLikeScreen();
  std::unique_ptr<platform::WindowPresenter> window = platform::WindowPresenter::open();
  ASSERT_TRUE(window);
  platform::Keyboard keyboard;
  window->present(*screen);
  std::string why = "no screenshot";
  EXPECT_TRUE(waitFor([&] {
    window->pumpEvents(keyboard);
    std::optional<Image> shot = screenshot(x.display());
    if (shot) why = differences(*shot, *screen);
    return shot && why.empty();
  })) << why;

  // A change of the screen reaches the window.
  screen->line(40, 100, 560, 100, 13);
  window->present(*screen);
  EXPECT_TRUE(waitFor([&] {
    window->pumpEvents(keyboard);
    std::optional<Image> shot = screenshot(x.display());
    if (shot) why = differences(*shot, *screen);
    return shot && why.empty();
  })) << why;

  const std::string id = windowId(x.display());
  ASSERT_FALSE(id.empty());
  commandOutput("DISPLAY=" + x.display() + " xdotool windowfocus --sync " + id +
                " key a Return F1 Up BackSpace Escape shift");
  bool modifier = false;
  EXPECT_TRUE(waitFor([&] {
    window->pumpEvents(keyboard);
    modifier = modifier || keyboard.takeModifierPress();
    return keyboard.size() >= 6 && modifier;
  })) << keyboard.size();
  EXPECT_EQ("a", keyboard.take());
  EXPECT_EQ("\r", keyboard.take());
  EXPECT_EQ(std::string("\0\x3B", 2), keyboard.take());
  EXPECT_EQ(std::string("\0\x48", 2), keyboard.take());
  EXPECT_EQ("\b", keyboard.take());
  EXPECT_EQ("\x1b", keyboard.take());
  EXPECT_FALSE(keyboard.hasKey());
  window.reset();
  ::unsetenv("DISPLAY");
}

// A prediction run of the sample stock CC up to its chart of 100 days with
// the oscillator, then on through the chart dialogue to the end: each answer
// with the text that asks for it.
struct Step {
  const char* prompt;
  const char* keys;
};
constexpr Step kToChart[] = {
    {"What number will it be?---->", "2\n"},
    {"stock ticker symbol.", "CC\n"},
    {"HIT A KEY TO START THE PROGRAM.", "x"},
    {"PRESS ANY KEY TO CONTINUE.", "x"},
    {"ENTER THE NUMBER OF RECORDS TO BE PLOTTED", "100\n"},
    {"ENTER THE LAST RECORD NUMBER TO BE PLOTTED", "452\n"},
    {"DO YOU WISH TO HAVE THE STOCHASTIC OSCILLATOR PLOTTED", "Y\n"},
};
constexpr Step kAfterChart[] = {
    {"ENTER THE NUMBER OF RECORDS TO BE PLOTTED", "Q\n"},
    {"PRINT THE GRAPH DATA?", "N\n"},
    {"What number will it be?---->", "4\n"},
};

void copySampleData(const std::filesystem::path& to) {
  const std::filesystem::path data = std::filesystem::path(SOURCE_DIR) / "data" / "sample";
  for (const auto& file : std::filesystem::directory_iterator(data)) {
    if (file.path().extension() == ".ARM") std::filesystem::copy(file.path(), to);
  }
}

// Types each answer once its prompt is on the terminal; false when a prompt
// did not come.
bool answer(e2e::TmuxSession& tmux, const Step* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!tmux.waitForText(steps[i].prompt, kTimeout)) {
      ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\"\n" << tmux.capture();
      return false;
    }
    tmux.sendKeys(steps[i].keys);
  }
  return true;
}

// The graphics screen as Tollan leaves it at the chart's Enter prompt, from
// the same keys run in-process.
std::shared_ptr<const platform::GraphicsScreen> chartInProcess() {
  testing_support::ScratchDir dir;
  copySampleData(dir.path());
  platform::ScriptedDriver driver;
  for (const Step& step : kToChart) driver.type(step.keys);
  driver.type("\n");
  for (const Step& step : kAfterChart) driver.type(step.keys);
  common::runProgram(driver, nullptr, "Tollan  ", predictor::tollanMain);
  for (const platform::ScriptedDriver::Snapshot& snapshot : driver.snapshots) {
    if (snapshot.mode == platform::Mode::Graphics) return snapshot.graphics;
  }
  return nullptr;
}

TEST(Window, TollanShowsItsChartInTheWindow) {
  XvfbServer x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start";
  std::shared_ptr<const platform::GraphicsScreen> chart = chartInProcess();
  ASSERT_TRUE(chart) << "the run never showed its chart";

  testing_support::ScratchDir dir;
  copySampleData(dir.path());
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=" + x.display()}));
  ASSERT_TRUE(answer(tmux, kToChart, std::size(kToChart)));
  ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", kTimeout)) << tmux.capture();
  std::string why = "no screenshot";
  EXPECT_TRUE(waitFor([&] {
    std::optional<Image> shot = screenshot(x.display());
    if (shot) why = differences(*shot, *chart);
    return shot && why.empty();
  })) << why;

  // Enter typed in the window ends the chart; the window closes and the
  // dialogue is back in the terminal.
  const std::string id = windowId(x.display());
  ASSERT_FALSE(id.empty());
  commandOutput("DISPLAY=" + x.display() + " xdotool windowfocus --sync " + id + " key Return");
  EXPECT_TRUE(waitFor([&] { return windowId(x.display()).empty(); }));
  ASSERT_TRUE(tmux.waitFor([&] { return tmux.capture().find("HIT ENTER") == std::string::npos; }))
      << tmux.capture();
  ASSERT_TRUE(answer(tmux, kAfterChart, std::size(kAfterChart)));
  EXPECT_EQ(0, tmux.waitForExit(kTimeout).value_or(-1));
  EXPECT_EQ(std::string::npos,
            tmux.output("capture-pane -p -J -S - -t main").find("no window for the chart"));
}

}  // namespace

// Where no window can open although a display is named, the chart is drawn in
// the terminal as without a display, and one line after the program says why.
TEST(Window, ChartFallsBackToTheTerminalAndSaysWhy) {
  XvfbServer x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start";
  testing_support::ScratchDir libraries;
  libraries.write("libSDL2-2.0.so.0", "not a library");
  struct Case {
    std::vector<std::string> environment;
    std::string reason;
  } cases[] = {
      {{"DISPLAY=" + x.display(), "LD_LIBRARY_PATH=" + libraries.path().string()},
       "libSDL2-2.0.so.0: file too short"},
      // A display whose server is gone: SDL must not open a window off screen.
      {{"DISPLAY=:4093"}, "x11 not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testing_support::ScratchDir dir;
    copySampleData(dir.path());
    e2e::TmuxSession tmux;
    ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, c.environment));
    ASSERT_TRUE(answer(tmux, kToChart, std::size(kToChart)));
    ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", kTimeout)) << tmux.capture();
    EXPECT_EQ("", windowId(x.display()));
    tmux.sendKeys("\n");
    ASSERT_TRUE(answer(tmux, kAfterChart, std::size(kAfterChart)));
    EXPECT_EQ(0, tmux.waitForExit(kTimeout).value_or(-1));
    // The line follows the restored screen, so it may have scrolled into the
    // pane's history; -J joins the rows of a long reason that wrapped.
    const std::string history = tmux.output("capture-pane -p -J -S - -t main");
    EXPECT_NE(std::string::npos, history.find("tollan: no window for the chart: ")) << history;
    EXPECT_NE(std::string::npos, history.find(c.reason + "\n")) << history;
  }
}
