#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/e2e/captured_cells.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

constexpr const char* kPrompt = "What number will it be?---->";
constexpr const char* kEnlarge = "Please enlarge the terminal to 80 x 24";

// Tollan (or another program) in a tmux pane, started by a small shell script
// that records the terminal settings before and after, the program's process id
// and its exit status, so a test can check that the terminal was given back as
// it was. The script itself outlives the interrupts that end the program.
class TollanPane {
 public:
  // With `quietShell` the shell's own messages (such as "Segmentation fault"
  // for a program a signal killed) go to a file instead of the pane.
  TollanPane(int columns, int rows, bool quietShell = false, const char* program = TOLLAN_BIN) {
    const std::string script =
        std::string(quietShell ? "exec 2>shell.err; ulimit -c 0; " : "") +
        "trap : INT QUIT TERM HUP; stty -g >before; sh -c 'echo $$ >pid; exec \"$0\"' " +
        e2e::TmuxSession::quote(program) +
        "; echo $? >status.tmp; stty -g >after; mv status.tmp status";
    started_ =
        tmux.start("sh -c " + e2e::TmuxSession::quote(script), dir.path().string(), columns, rows);
  }
  bool started() const { return started_; }

  // The exit status once the script has recorded it; -1 after the timeout.
  int exitStatus() {
    if (!tmux.waitFor([&] { return dir.exists("status"); })) return -1;
    return std::atoi(dir.read("status").c_str());
  }

  pid_t tollanPid() {
    // The shell creates the file before echo writes into it.
    tmux.waitFor([&] { return dir.read("pid").ends_with('\n'); });
    return static_cast<pid_t>(std::atoi(dir.read("pid").c_str()));
  }

  void quit() {
    tmux.sendKeys("4");
    tmux.sendKey("Enter");
  }

  // After the program: the terminal settings are those it found, and the
  // pane shows nothing the program left behind, neither text nor the remains
  // of an escape sequence. `colouredBlanks` allows blank cells with colours:
  // tmux gives the cells that a resize adds to the hidden main screen the
  // colours current at the time.
  void expectTerminalRestored(bool colouredBlanks = false) {
    EXPECT_EQ(dir.read("before"), dir.read("after"));
    ASSERT_TRUE(tmux.waitForExit().has_value());
    std::istringstream lines(tmux.capture());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("Pane is dead")) continue;
      EXPECT_EQ(std::string::npos, line.find_first_not_of(' ')) << line;
    }
    if (colouredBlanks) return;
    const std::string withEscapes = tmux.capture(true);
    EXPECT_EQ(std::string::npos, withEscapes.find('\x1b')) << withEscapes;
  }

  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;

 private:
  bool started_ = false;
};

TEST(Terminal, MenuRefusesAWrongChoiceAndQuitsOnFour) {
  TollanPane pane(80, 25);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.tmux.waitForText(kPrompt)) << pane.tmux.capture();
  EXPECT_EQ("TOLLAN - THE NEXT-DAY STOCK PRICE PREDICTOR", pane.tmux.row(4));
  pane.tmux.sendKeys("7");
  pane.tmux.sendKey("Enter");
  ASSERT_TRUE(pane.tmux.waitFor([&] { return pane.tmux.row(12) == "Enter 1,2,3, or 4"; }))
      << pane.tmux.capture();
  // The prompt is shown again without the refused answer.
  EXPECT_EQ(kPrompt, pane.tmux.row(11));
  pane.quit();
  EXPECT_EQ(0, pane.exitStatus());
  pane.expectTerminalRestored();
}

TEST(Terminal, ColoursReachTheTerminal) {
  TollanPane pane(80, 25);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.tmux.waitForText(kPrompt)) << pane.tmux.capture();
  const std::string screen = pane.tmux.capture(true);
  const std::vector<std::vector<e2e::CapturedCell>> cells = e2e::cellsOf(screen, 25, 80);
  // tmux reports the colours in ANSI numbers: black on light grey, and bright white.
  const auto colours = [&](int row, int column) {
    const e2e::CapturedCell& cell =
        cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return cell.glyph + " " + cell.fg + "/" + cell.bg;
  };
  EXPECT_EQ("T 30/47", colours(3, 0)) << screen;
  EXPECT_EQ("W 97/40", colours(10, 0)) << screen;
  pane.quit();
  EXPECT_EQ(0, pane.exitStatus());
}

// Both programs hold the terminal the same way, each waiting at its first prompt.
struct Program {
  const char* name;
  const char* path;
  const char* prompt;
};
constexpr Program kPrograms[] = {{"tollan", TOLLAN_BIN, kPrompt},
                                 {"dorvane", DORVANE_BIN, "TRADING DAYS TO BE APPENDED?"}};

TEST(Terminal, InterruptsEndTheProgramWith128PlusTheSignal) {
  struct Case {
    const char* name;
    int signal;  // 0: Ctrl-C typed at the terminal
    int status;
  } cases[] = {{"Ctrl-C", 0, 130},
               {"SIGINT", SIGINT, 130},
               {"SIGTERM", SIGTERM, 143},
               {"SIGHUP", SIGHUP, 129}};
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      TollanPane pane(80, 25, false, program.path);
      ASSERT_TRUE(pane.started());
      ASSERT_TRUE(pane.tmux.waitForText(program.prompt)) << pane.tmux.capture();
      if (c.signal == 0) {
        pane.tmux.sendKey("C-c");
      } else {
        ASSERT_EQ(0, ::kill(pane.tollanPid(), c.signal));
      }
      EXPECT_EQ(c.status, pane.exitStatus());
      pane.expectTerminalRestored();
    }
  }
}

// A crash, an uncaught exception (which ends in abort and so in SIGABRT), Ctrl-\ or a
// limit reached gives the terminal back before the signal ends the program as it always
// would: every signal of the fatal set, to each program.
void expectFatalSignalsLeaveTheTerminalRestored(const Program& program) {
  struct Case {
    const char* name;
    int signal;
    bool typed;  // Ctrl-\ at the terminal rather than a kill
  } cases[] = {
      {"SIGSEGV", SIGSEGV, false}, {"SIGBUS", SIGBUS, false},   {"SIGABRT", SIGABRT, false},
      {"SIGFPE", SIGFPE, false},   {"SIGQUIT", SIGQUIT, false}, {"Ctrl-\\", SIGQUIT, true},
      {"SIGILL", SIGILL, false},   {"SIGTRAP", SIGTRAP, false}, {"SIGSYS", SIGSYS, false},
      {"SIGXCPU", SIGXCPU, false}, {"SIGXFSZ", SIGXFSZ, false}};
  // The table above is the whole fatal set, and a signal added to it is added here too.
  for (int number : platform::kFatalSignals) {
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
      return c.signal == number && !c.typed;
    })) << strsignal(number);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(program.name) + ": " + c.name);
    TollanPane pane(80, 25, true, program.path);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.tmux.waitForText(program.prompt)) << pane.tmux.capture();
    if (c.typed) {
      pane.tmux.sendKey(e2e::TmuxSession::quote("C-\\"));
    } else {
      ASSERT_EQ(0, ::kill(pane.tollanPid(), c.signal));
    }
    EXPECT_EQ(128 + c.signal, pane.exitStatus());
    pane.expectTerminalRestored();
  }
}

TEST(Terminal, FatalSignalLeavesTheTerminalRestored) {
  expectFatalSignalsLeaveTheTerminalRestored(kPrograms[0]);
}

TEST(Terminal, FatalSignalLeavesTheTerminalRestoredByDorvane) {
  expectFatalSignalsLeaveTheTerminalRestored(kPrograms[1]);
}

TEST(Terminal, SmallTerminalAsksToBeEnlarged) {
  TollanPane pane(60, 20);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.tmux.waitForText(kEnlarge)) << pane.tmux.capture();
  EXPECT_EQ(std::string::npos, pane.tmux.capture().find("MENU OF CHOICES"));
  pane.tmux.resize(80, 25);
  ASSERT_TRUE(pane.tmux.waitForText(kPrompt)) << pane.tmux.capture();
  EXPECT_EQ(std::string::npos, pane.tmux.capture().find(kEnlarge));
  EXPECT_EQ("MENU OF CHOICES", pane.tmux.row(6));
  pane.tmux.resize(79, 25);
  ASSERT_TRUE(pane.tmux.waitForText(kEnlarge)) << pane.tmux.capture();
  pane.tmux.resize(100, 30);
  ASSERT_TRUE(pane.tmux.waitForText(kPrompt)) << pane.tmux.capture();
  EXPECT_EQ("MENU OF CHOICES", pane.tmux.row(6));
  pane.quit();
  EXPECT_EQ(0, pane.exitStatus());
  pane.expectTerminalRestored(true);
}

TEST(Terminal, SuspendRestoresTheTerminalAndContinueRedraws) {
  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;
  // Suspending needs a shell with job control to come back to.
  ASSERT_TRUE(tmux.start("bash --norc --noprofile -i", dir.path().string(), 80, 25));
  // The quotes keep the typed line itself from looking like the new prompt.
  tmux.sendKeys("PS1='shell''$ '");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("shell$")) << tmux.capture();
  // One command a line: after a stop the shell would go on with the rest of a list.
  tmux.sendKeys("stty -g >before");
  tmux.sendKey("Enter");
  tmux.sendKeys(e2e::TmuxSession::quote(TOLLAN_BIN));
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  tmux.sendKey("C-z");
  ASSERT_TRUE(tmux.waitForText("Stopped")) << tmux.capture();
  EXPECT_EQ(std::string::npos, tmux.capture().find("MENU OF CHOICES"));
  tmux.sendKeys("fg");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitFor([&] {
    const std::string screen = tmux.capture();
    return screen.find(kPrompt) != std::string::npos && screen.find("Stopped") == std::string::npos;
  })) << tmux.capture();
  EXPECT_EQ("TOLLAN - THE NEXT-DAY STOCK PRICE PREDICTOR", tmux.row(4));
  tmux.sendKeys("7");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitFor([&] { return tmux.row(12) == "Enter 1,2,3, or 4"; })) << tmux.capture();
  tmux.sendKeys("4");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitFor([&] { return tmux.capture().find(kPrompt) == std::string::npos; }));
  tmux.sendKeys("echo \"status=$?\"; stty -g >after");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("status=0")) << tmux.capture();
  // The shell creates the file before stty writes its one line into it.
  ASSERT_TRUE(tmux.waitFor([&] { return dir.read("after").ends_with('\n'); })) << dir.read("after");
  EXPECT_EQ(dir.read("before"), dir.read("after"));
}

TEST(Terminal, PredictionRunWritesLittleToTheTerminal) {
  testing_support::ScratchDir dir;
  const std::filesystem::path data = std::filesystem::path(SOURCE_DIR) / "data" / "sample";
  for (const auto& file : std::filesystem::directory_iterator(data)) {
    if (file.path().extension() == ".ARM") std::filesystem::copy(file.path(), dir.path());
  }
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25));
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  // Everything the program writes to the terminal from here on is counted.
  tmux.tmux("pipe-pane -o -t main 'cat >written; touch written.done'");
  tmux.sendKeys("2");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("stock ticker symbol.")) << tmux.capture();
  tmux.sendKeys("CC");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("HIT A KEY TO START THE PROGRAM.")) << tmux.capture();
  tmux.sendKeys("x");
  // The run prints a line for each of the 452 days of the sample data.
  ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO CONTINUE.")) << tmux.capture();
  tmux.tmux("pipe-pane -t main");
  ASSERT_TRUE(tmux.waitFor([&] { return dir.exists("written.done"); }));
  const std::uintmax_t written = std::filesystem::file_size(dir.path() / "written");
  EXPECT_GT(written, 1000u);
  EXPECT_LT(written, 20000u) << written;
  tmux.sendKey("C-c");
  EXPECT_EQ(130, tmux.waitForExit().value_or(-1));
}

// The chart of a run drawn in the terminal itself: its texts at their cells
// and the data lines as braille dots in the plot area.
TEST(Terminal, ChartOfARunIsDrawnInTheTerminalCells) {
  testing_support::ScratchDir dir;
  const std::filesystem::path data = std::filesystem::path(SOURCE_DIR) / "data" / "sample";
  for (const auto& file : std::filesystem::directory_iterator(data)) {
    if (file.path().extension() == ".ARM") std::filesystem::copy(file.path(), dir.path());
  }
  e2e::TmuxSession tmux;
  // Without a display the chart cannot go to a window of its own.
  ASSERT_TRUE(
      tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25, {"DISPLAY=", "WAYLAND_DISPLAY="}));
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  tmux.sendKeys("2");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("stock ticker symbol.")) << tmux.capture();
  tmux.sendKeys("HD");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("HIT A KEY TO START THE PROGRAM.")) << tmux.capture();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO CONTINUE.")) << tmux.capture();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitForText("(Q) TO QUIT")) << tmux.capture();
  tmux.sendKeys("100");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("LAST RECORD NUMBER")) << tmux.capture();
  tmux.sendKeys("452");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("OSCILLATOR PLOTTED")) << tmux.capture();
  tmux.sendKeys("Y");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("HIT ENTER TO CONTINUE")) << tmux.capture();

  EXPECT_EQ("STOCK SYMBOL HD", tmux.row(23).substr(0, 15)) << tmux.capture();
  EXPECT_EQ("AV. ERROR LEVEL ", tmux.row(23).substr(19, 16)) << tmux.capture();
  // Row 1 holds the first plotted day and the last: "# 353" and "REC# 452".
  EXPECT_NE(std::string::npos, tmux.row(1).find("# 353")) << tmux.capture();
  EXPECT_NE(std::string::npos, tmux.row(1).find("REC# 452")) << tmux.capture();
  // Braille dots are U+2800..U+28FF, three bytes starting E2 A0..A3 in UTF-8.
  int rowsWithDots = 0;
  for (int row = 1; row <= 22; ++row) {
    const std::string text = tmux.row(row);
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE2 && next >= 0xA0 && next <= 0xA3) {
        ++rowsWithDots;
        break;
      }
    }
  }
  EXPECT_GE(rowsWithDots, 15) << tmux.capture();
  // The red price line shows in its colour: 91 is bright red in tmux's escapes.
  EXPECT_NE(std::string::npos, tmux.capture(true).find("\x1b[91m")) << tmux.capture(true);

  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("(Q) TO QUIT")) << tmux.capture();
  tmux.sendKeys("Q");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("PRINT THE GRAPH DATA?  (Y/N)")) << tmux.capture();
  tmux.sendKeys("N");
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  tmux.sendKeys("4");
  tmux.sendKey("Enter");
  EXPECT_EQ(0, tmux.waitForExit().value_or(-1));
}

// Tollan on a pty that is not its controlling terminal, so that closing the
// master side takes the terminal away without the SIGHUP a session would get.
TEST(Terminal, TerminalThatGoesAwayWithoutASignalEndsWith129) {
  testing_support::ScratchDir dir;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  const std::string slave = ::ptsname(master);
  const winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  ASSERT_EQ(0, ::ioctl(master, TIOCSWINSZ, &size));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A session of its own without a controlling terminal.
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) ::_exit(126);
    for (int target : {0, 1, 2}) ::dup2(fd, target);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execl(TOLLAN_BIN, TOLLAN_BIN, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // What Tollan draws is read all along, so that it never waits on a full pty.
  std::string screen;
  const auto drain = [&] {
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      screen.append(buffer, static_cast<std::size_t>(n));
    }
  };
  const bool prompted = testing_support::waitFor(
      [&] {
        drain();
        return screen.find("What number will it be?") != std::string::npos;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(prompted) << screen;
  ::close(master);
  int status = 0;
  const bool ended = testing_support::waitFor(
      [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "Tollan did not end when its terminal went away";
  const int shellStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  EXPECT_EQ(129, shellStatus);
}

}  // namespace
