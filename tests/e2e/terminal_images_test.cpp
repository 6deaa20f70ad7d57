// Which image protocol Tollan picks for its chart from a terminal's answers,
// and that a kitty image never outlives the chart or the program: Tollan on a
// pty whose other side is this test, answering the queries as a terminal
// that speaks kitty's protocol, sixel, both (as WezTerm does) or neither.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kitty.h"
#include "platform/picture.h"
#include "platform/png_writer.h"
#include "platform/sixel.h"
#include "tests/e2e/chart_scenario.h"
#include "tests/support/base64.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr const char* kKittyImage = "\x1b_Ga=T,f=100,";
constexpr const char* kSixelImage = "\x1bP9;1;0q";
constexpr const char* kAttributesQuery = "\x1b[c";
constexpr const char* kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q";

// How the terminal on the other side of the pty answers.
struct Answers {
  bool kitty = false;      // "OK" to kitty's query
  std::string attributes;  // the answer to every device attributes query
};

// Tollan on a pty in a directory of the sample data. A thread reads all it
// writes and answers each query at once, as a terminal does; the window size
// carries the cells' pixels, so no cell size needs to be asked.
class FakeTerminal {
 public:
  FakeTerminal(const std::filesystem::path& directory, const Answers& answers,
               const char* forcedChart)
      : answers_(answers) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    const winsize size{.ws_row = kRows,
                       .ws_col = kColumns,
                       .ws_xpixel = kColumns * kCellWidth,
                       .ws_ypixel = kRows * kCellHeight};
    ::ioctl(master_, TIOCSWINSZ, &size);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      ::ioctl(fd, TIOCSCTTY, 0);
      for (int target : {0, 1, 2}) ::dup2(fd, target);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      // A terminal starts its program with every signal at its default, also
      // when this test runs where SIGINT and SIGQUIT are ignored (a background job).
      for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      // A program that SIGQUIT ends leaves no core file behind.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("TMUX");
      if (forcedChart) {
        ::setenv("TOLLAN_CHART", forcedChart, 1);
      } else {
        ::unsetenv("TOLLAN_CHART");
      }
      ::execl(TOLLAN_BIN, TOLLAN_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    reader_ = std::thread([this] { read(); });
  }
  ~FakeTerminal() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  std::string written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }
  // Waits until Tollan has written `text` after what was waited for last.
  bool waitForText(const std::string& text) {
    return testing_support::waitFor([&] {
      const std::string all = written();
      const std::size_t at = all.find(text, seen_);
      if (at == std::string::npos) return false;
      seen_ = at + text.size();
      return true;
    });
  }
  void type(const std::string& keys) {
    const std::string bytes = [&] {
      std::string out;
      for (char c : keys) out += c == '\n' ? '\r' : c;
      return out;
    }();
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(master_, bytes.data(), bytes.size()));
  }
  // Answers each step once its prompt shows.
  bool answer(const e2e::Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!waitForText(steps[i].prompt)) {
        ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\"";
        return false;
      }
      type(steps[i].keys);
    }
    return true;
  }
  // Waits until Tollan's side of the pty is closed and everything it wrote
  // there has been read: a process that has ended may still have bytes in the pty.
  bool waitForHangUp() {
    return testing_support::waitFor([&] { return hungUp_.load(); });
  }
  // The exit status, or the signal's 128 + number; nothing after the timeout.
  std::optional<int> waitForExit() {
    testing_support::waitFor([&] {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    });
    return status_;
  }

 private:
  void read() {
    std::size_t answered = 0;
    char buffer[65536];
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        // The pty reads nothing more only once every byte written to it is read.
        if (ready.revents & POLLHUP) {
          hungUp_ = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        continue;
      }
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        written_.append(buffer, static_cast<std::size_t>(n));
        // Each query ends with the device attributes; kitty's comes before them.
        for (std::size_t at;
             (at = written_.find(kAttributesQuery, answered)) != std::string::npos;) {
          const std::size_t kitty = written_.find(kKittyQuery, answered);
          if (answers_.kitty && kitty != std::string::npos && kitty < at)
            reply += "\x1b_Gi=31;OK\x1b\\";
          reply += answers_.attributes;
          answered = at + 3;
        }
      }
      if (!reply.empty()) {
        EXPECT_EQ(static_cast<ssize_t>(reply.size()), ::write(master_, reply.data(), reply.size()));
      }
    }
  }

  Answers answers_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hungUp_{false};
  std::mutex mutex_;
  std::string written_;
  std::size_t seen_ = 0;
  std::optional<int> status_;
};

// The picture of the first kitty image in `bytes` from `from` on: its chunks'
// base64 joined, decoded and read as a PNG; nothing while a chunk is still to come.
std::optional<platform::IndexedPicture> kittyPicture(const std::string& bytes, std::size_t from,
                                                     const std::filesystem::path& file) {
  std::string data;
  std::size_t at = bytes.find(kKittyImage, from);
  for (bool more = true; more && at != std::string::npos;) {
    const std::size_t semicolon = bytes.find(';', at);
    const std::size_t end = bytes.find("\x1b\\", at);
    if (semicolon == std::string::npos || end == std::string::npos) return std::nullopt;
    const std::string keys = bytes.substr(at, semicolon - at);
    more = keys.find("m=1") != std::string::npos;
    data += bytes.substr(semicolon + 1, end - semicolon - 1);
    at = more ? bytes.find("\x1b_G", end) : end;
    if (at == std::string::npos) return std::nullopt;
  }
  const std::optional<std::string> decoded = testing_support::fromBase64(data);
  if (!decoded) return std::nullopt;
  const std::string& png = *decoded;
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return std::nullopt;
  std::fwrite(png.data(), 1, png.size(), out);
  std::fclose(out);
  return platform::readPngPicture(file.string());
}

enum class Shown { Kitty, Sixel, Cells };

// The order of the chart's presenters past the window: kitty's protocol where
// the terminal speaks it (before sixel when it speaks both), then sixel, then
// cells; TOLLAN_CHART=kitty sends kitty's images to a terminal that does not
// say it takes them. A kitty image is deleted when Enter ends the chart, and
// when the program ends while it is shown.
TEST(TerminalImages, ProtocolFromTheAnswersAndNoKittyImageLeftBehind) {
  struct Case {
    const char* what;
    Answers answers;
    const char* forced;
    Shown shown;
    int endSignal;  // ends the program on the chart's second showing
  } cases[] = {
      {"kitty and sixel, as WezTerm", {true, "\x1b[?62;4;22c"}, nullptr, Shown::Kitty, SIGTERM},
      // Ctrl-\ and a crash end the program at once, from their signal handler.
      {"kitty alone", {true, "\x1b[?62;22c"}, nullptr, Shown::Kitty, SIGQUIT},
      {"sixel alone", {false, "\x1b[?62;4;22c"}, nullptr, Shown::Sixel, SIGQUIT},
      {"neither", {false, "\x1b[?62;22c"}, nullptr, Shown::Cells, SIGTERM},
      {"kitty forced on a terminal that does not say so",
       {false, "\x1b[?62;22c"},
       "kitty",
       Shown::Kitty,
       SIGSEGV},
      {"sixel forced on a terminal that speaks kitty",
       {true, "\x1b[?62;22c"},
       "sixel",
       Shown::Sixel,
       SIGTERM},
  };
  const std::shared_ptr<const platform::GraphicsScreen> chart = e2e::chartInProcess();
  ASSERT_TRUE(chart);
  const std::string kDelete = platform::kittyDelete(platform::kKittyImageId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir dir;
    e2e::copySampleData(dir.path());
    FakeTerminal terminal(dir.path(), c.answers, c.forced);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.answer(e2e::kToChart, std::size(e2e::kToChart)));
    // An image carries the chart's texts; the cells show them as text.
    const char* image = c.shown == Shown::Kitty   ? kKittyImage
                        : c.shown == Shown::Sixel ? kSixelImage
                                                  : nullptr;
    ASSERT_TRUE(terminal.waitForText(image ? image : "HIT ENTER TO CONTINUE"))
        << terminal.written();
    // The picture sent is the chart, fitted into the terminal as a sixel image
    // would be. The image is sent again whenever the chart changes, so one of a
    // chart still being drawn can come first, and an image's first bytes come
    // before its last chunk: the last image must become whole and the chart.
    const platform::SixelLayout layout =
        platform::sixelLayout(kColumns, kRows, kCellWidth, kCellHeight, {});
    if (c.shown == Shown::Kitty) {
      std::vector<std::uint8_t> expected;
      platform::scalePicture(*chart, layout.size, expected);
      std::optional<platform::IndexedPicture> sent;
      const bool isTheChart = testing_support::waitFor([&] {
        const std::string all = terminal.written();
        sent = kittyPicture(all, all.rfind(kKittyImage), dir.path() / "sent.png");
        return sent && sent->width == layout.size.width && sent->height == layout.size.height &&
               sent->pixels == expected;
      });
      ASSERT_TRUE(sent) << "no whole kitty image";
      EXPECT_EQ(layout.size.width, sent->width);
      EXPECT_EQ(layout.size.height, sent->height);
      EXPECT_TRUE(isTheChart) << "the last kitty image is not the chart";
    }
    const std::string shown = terminal.written();
    if (c.shown != Shown::Kitty) {
      EXPECT_EQ(std::string::npos, shown.find("\x1b_Ga=T"));
    }
    if (c.shown != Shown::Sixel) {
      EXPECT_EQ(std::string::npos, shown.find(kSixelImage));
    }
    if (c.shown == Shown::Cells) {
      // Braille dots are U+2800..U+28FF: E2 A0..A3 in UTF-8.
      bool braille = false;
      for (std::size_t i = 0; i + 1 < shown.size() && !braille; ++i) {
        const auto next = static_cast<unsigned char>(shown[i + 1]);
        braille = shown[i] == '\xE2' && next >= 0xA0 && next <= 0xA3;
      }
      EXPECT_TRUE(braille);
    }
    if (c.shown == Shown::Kitty) {
      // Placed at the layout's column of the first row.
      EXPECT_NE(std::string::npos,
                shown.find("\x1b[1;" + std::to_string(layout.column + 1) + "H" + kKittyImage));
    }

    // Enter ends the chart: a kitty image is deleted before the dialogue comes back.
    terminal.type("\n");
    ASSERT_TRUE(terminal.waitForText(e2e::kAfterChart[0].prompt));
    const std::string afterEnter = terminal.written();
    const std::size_t lastImage = afterEnter.rfind("\x1b_Ga=T");
    if (c.shown == Shown::Kitty) {
      const std::size_t deleted = afterEnter.find(kDelete, lastImage);
      ASSERT_NE(std::string::npos, deleted);
      EXPECT_LT(deleted, afterEnter.rfind(e2e::kAfterChart[0].prompt));
    } else {
      EXPECT_EQ(std::string::npos, afterEnter.find(kDelete));
    }

    // The chart once more, and the program ended by a signal while it is shown.
    terminal.type("100\n");
    ASSERT_TRUE(terminal.waitForText("LAST RECORD NUMBER"));
    terminal.type("452\n");
    ASSERT_TRUE(terminal.waitForText("OSCILLATOR PLOTTED"));
    terminal.type("Y\n");
    ASSERT_TRUE(terminal.waitForText(image ? image : "HIT ENTER TO CONTINUE"));
    // Signalled only once the image is out whole: the cursor goes back to the top left after it.
    if (image) {
      ASSERT_TRUE(terminal.waitForText("\x1b[H"));
    }
    ASSERT_EQ(0, ::kill(terminal.pid(), c.endSignal));
    EXPECT_EQ(128 + c.endSignal, terminal.waitForExit().value_or(-1));
    ASSERT_TRUE(terminal.waitForHangUp());
    const std::string atExit = terminal.written();
    if (c.shown == Shown::Kitty) {
      const std::size_t last = atExit.rfind("\x1b_Ga=T");
      EXPECT_NE(std::string::npos, atExit.find(kDelete, last)) << "the image outlives the program";
    }
  }
}

}  // namespace
