#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/window_presenter.h"
#include "tests/e2e/chart_scenario.h"
#include "tests/e2e/tmux_session.h"
#include "tests/e2e/x_display.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"
#include "tests/support/wait_for.h"

namespace {

using e2e::commandOutput;
using e2e::Image;

bool waitFor(const std::function<bool()>& condition) {
  return testing_support::waitFor(condition, e2e::kPictureTimeout);
}

// The id of the window titled `title`, or empty when there is none.
// xwininfo is asked because it also reads a title set as UTF-8, which xwd
// and xdotool do not find.
std::string windowId(const std::string& display, const std::string& title = "Tollan chart") {
  const std::string id =
      commandOutput("xwininfo -display " + display + " -name " + e2e::TmuxSession::quote(title) +
                    " 2>/dev/null | sed -n "
                    "'s/.*Window id: \\(0x[0-9a-fA-F]*\\).*/\\1/p'");
  return id.substr(0, id.find('\n'));
}

// The chart window as xwd dumps it: a big-endian header, a colour
// table, then the pixels in the byte order the header names.
std::optional<Image> screenshot(const std::string& display,
                                const std::string& title = "Tollan chart") {
  std::string id = windowId(display, title);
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

// The window shows the screen when the picture fills it as fitPicture says,
// centred with black around it, each of its columns the screen column its
// whole factor gives, and each of its rows, in the PC palette, a screen row
// within one of where 350 rows stretched to the picture's height put it. With
// `everyRow`, every screen row must also show somewhere, so that no glyph
// lost a line. Empty when it does; otherwise what differs.
std::string differences(const Image& shot, const platform::GraphicsScreen& screen,
                        bool everyRow = false) {
  const platform::PictureSize size = platform::fitPicture(shot.width, shot.height);
  const int factor = size.width / platform::kGraphicsWidth;
  if (factor < 1 || size.height < platform::kGraphicsHeight) {
    return "window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  }
  const int left = (shot.width - size.width) / 2;
  const int top = (shot.height - size.height) / 2;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= left && x < left + size.width && y >= top && y < top + size.height;
      if (!inside && shot.at(x, y) != 0) {
        return "not black around the picture at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  auto rowMatches = [&](int pictureRow, int screenRow) {
    if (screenRow < 0 || screenRow >= platform::kGraphicsHeight) return false;
    for (int x = 0; x < size.width; ++x) {
      const std::uint8_t colour = screen.pixel(x / factor, screenRow);
      if (shot.at(left + x, top + pictureRow) != platform::kPcPalette[colour]) return false;
    }
    return true;
  };
  std::vector<bool> shown(platform::kGraphicsHeight, false);
  for (int y = 0; y < size.height; ++y) {
    const int expected = y * platform::kGraphicsHeight / size.height;
    bool found = false;
    for (int screenRow : {expected, expected - 1, expected + 1}) {
      if (found || !rowMatches(y, screenRow)) continue;
      found = true;
      shown[screenRow] = true;
    }
    if (!found) {
      return "picture row " + std::to_string(y) + " is not screen row " + std::to_string(expected);
    }
  }
  for (int row = 0; everyRow && row < platform::kGraphicsHeight; ++row) {
    if (!shown[row]) return "screen row " + std::to_string(row) + " is not shown";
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
  // A dot of its own in every row, so that a row left out shows.
  for (int y = 0; y < platform::kGraphicsHeight; ++y) screen->setPixel(600 + y % 40, y, 11);
  return screen;
}

TEST(Window, ShowsTheGraphicsScreenAndPassesItsKeys) {
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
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

TEST(Window, FactorIsTheLargestThatFitsTheUsableArea) {
  struct Case {
    int width, height, factor;
  } cases[] = {{1600, 1000, 2}, {1280, 960, 2},  {1279, 1024, 1}, {1920, 959, 1},
               {2560, 1440, 3}, {3840, 2160, 4}, {640, 480, 1},   {300, 200, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.factor, platform::windowFactor(c.width, c.height)) << c.width << " x " << c.height;
}

// On the display of the user the window opens twice the size, without
// a resize.
TEST(Window, OpensAtTheLargestFactorThatFits) {
  struct Case {
    const char* screen;
    int width, height;
  } cases[] = {{"1600x1000x24", 1280, 960}, {"1200x1000x24", 640, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    e2e::XvfbServer x(c.screen);
    if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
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
      if (!shot) return false;
      why = shot->width == c.width && shot->height == c.height
                ? differences(*shot, *screen)
                : "window of " + std::to_string(shot->width) + " x " + std::to_string(shot->height);
      return why.empty();
    })) << why;
    window.reset();
    ::unsetenv("DISPLAY");
  }
}

// Types each answer once its prompt is on the terminal; false when a prompt
// did not come.
bool answer(e2e::TmuxSession& tmux, const e2e::Step* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!tmux.waitForText(steps[i].prompt, e2e::kPictureTimeout)) {
      ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\"\n" << tmux.capture();
      return false;
    }
    tmux.sendKeys(steps[i].keys);
  }
  return true;
}

// Resized, the window shows the picture at the largest whole factor that
// fits, flatter than 4:3 rather than with a screen row left out, centred.
TEST(Window, ResizedWindowKeepsEveryPixelCentred) {
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  ::setenv("DISPLAY", x.display().c_str(), 1);
  std::unique_ptr<platform::GraphicsScreen> screen = chartLikeScreen();
  std::unique_ptr<platform::WindowPresenter> window = platform::WindowPresenter::open();
  ASSERT_TRUE(window);
  platform::Keyboard keyboard;
  window->present(*screen);
  const std::string id = windowId(x.display());
  ASSERT_FALSE(id.empty());
  struct Case {
    int width, height;
  } cases[] = {{1000, 400}, {1280, 1000}, {700, 700}};
  // At the top left the largest of them fits on the server's screen, which
  // screenshots cannot see beyond.
  commandOutput("DISPLAY=" + x.display() + " xdotool windowmove --sync " + id + " 0 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    commandOutput("DISPLAY=" + x.display() + " xdotool windowsize --sync " + id + " " +
                  std::to_string(c.width) + " " + std::to_string(c.height));
    std::string why = "no screenshot";
    EXPECT_TRUE(waitFor([&] {
      window->pumpEvents(keyboard);
      std::optional<Image> shot = screenshot(x.display());
      if (!shot) return false;
      why = shot->width == c.width && shot->height == c.height
                ? differences(*shot, *screen, true)
                : "window of " + std::to_string(shot->width) + " x " + std::to_string(shot->height);
      return why.empty();
    })) << why;
  }
  window.reset();
  ::unsetenv("DISPLAY");
}

TEST(Window, TollanShowsItsChartInTheWindow) {
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
  std::shared_ptr<const platform::GraphicsScreen> chart = e2e::chartInProcess();
  ASSERT_TRUE(chart) << "the run never showed its chart";

  testing_support::ScratchDir dir;
  e2e::copySampleData(dir.path());
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=" + x.display()}));
  ASSERT_TRUE(answer(tmux, e2e::kToChart, std::size(e2e::kToChart)));
  ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", e2e::kPictureTimeout)) << tmux.capture();
  std::string why = "no screenshot";
  EXPECT_TRUE(waitFor([&] {
    std::optional<Image> shot = screenshot(x.display(), e2e::kChartTitle);
    if (shot) why = differences(*shot, *chart);
    return shot && why.empty();
  })) << why;

  // Enter typed in the window ends the chart; the window closes and the
  // dialogue is back in the terminal.
  const std::string id = windowId(x.display(), e2e::kChartTitle);
  ASSERT_FALSE(id.empty());
  commandOutput("DISPLAY=" + x.display() + " xdotool windowfocus --sync " + id + " key Return");
  EXPECT_TRUE(waitFor([&] { return windowId(x.display(), e2e::kChartTitle).empty(); }));
  ASSERT_TRUE(tmux.waitFor([&] { return tmux.capture().find("HIT ENTER") == std::string::npos; }))
      << tmux.capture();
  ASSERT_TRUE(answer(tmux, e2e::kAfterChart, std::size(e2e::kAfterChart)));
  EXPECT_EQ(0, tmux.waitForExit(e2e::kPictureTimeout).value_or(-1));
  EXPECT_EQ(std::string::npos,
            tmux.output("capture-pane -p -J -S - -t main").find("no window for the chart"));
}

// Where no window can open although a display is named, the chart is drawn in
// the terminal as without a display, and one line after the program says why.
TEST(Window, ChartFallsBackToTheTerminalAndSaysWhy) {
  e2e::XvfbServer x;
  if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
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
    e2e::copySampleData(dir.path());
    e2e::TmuxSession tmux;
    ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, c.environment));
    ASSERT_TRUE(answer(tmux, e2e::kToChart, std::size(e2e::kToChart)));
    ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE", e2e::kPictureTimeout)) << tmux.capture();
    EXPECT_EQ("", windowId(x.display(), e2e::kChartTitle));
    tmux.sendKeys("\n");
    ASSERT_TRUE(answer(tmux, e2e::kAfterChart, std::size(e2e::kAfterChart)));
    EXPECT_EQ(0, tmux.waitForExit(e2e::kPictureTimeout).value_or(-1));
    // The line follows the restored screen, so it may have scrolled into the
    // pane's history; -J joins the rows of a long reason that wrapped.
    const std::string history = tmux.output("capture-pane -p -J -S - -t main");
    EXPECT_NE(std::string::npos, history.find("tollan: no window for the chart: ")) << history;
    EXPECT_NE(std::string::npos, history.find(c.reason + "\n")) << history;
  }
}

}  // namespace
