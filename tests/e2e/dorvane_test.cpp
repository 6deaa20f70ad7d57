#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

extern char** environ;

namespace {

constexpr std::chrono::seconds kTimeout{10};

bool waitFor(const std::function<bool()>& condition) {
  return testing_support::waitFor(condition, kTimeout, std::chrono::milliseconds(5));
}

// The real dorvane binary in the current directory, its standard input a pipe
// that the test writes to and its output kept in the files out.txt and err.txt.
class DorvaneProcess {
 public:
  explicit DorvaneProcess(const std::vector<std::string>& arguments = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {DORVANE_BIN};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DORVANE_BIN, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    input_ = fds[1];
  }
  ~DorvaneProcess() {
    closeInput();
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DorvaneProcess(const DorvaneProcess&) = delete;
  DorvaneProcess& operator=(const DorvaneProcess&) = delete;

  bool started() const { return pid_ > 0; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(input_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void signal(int number) { ::kill(pid_, number); }

  // The exit status, 128 plus the signal for a killed process, or -1 when the
  // process did not end within the timeout.
  int waitForExit() {
    int raw = 0;
    bool ended = waitFor([&] { return ::waitpid(pid_, &raw, WNOHANG) == pid_; });
    if (!ended) return -1;
    status_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool status_ = false;
};

std::size_t lineCount(const std::string& text) {
  std::size_t n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

const std::string kDay1 = "940714,23.25,23.5,23.125,23.375,987\n";
const std::string kDay2 = "940715,24,23,23.75,980\n";
const std::string kLine1 = "940714    23.250    23.500    23.125    23.375       987\r\n";
const std::string kLine2 = "940715    23.375    24.000    23.000    23.750       980\r\n";

TEST(DorvanePipe, AppendsTheTypedDays) {
  testing_support::ScratchDir dir;
  DorvaneProcess dorvane;
  ASSERT_TRUE(dorvane.started());
  dorvane.send("2\nfmc\n940715,23,24,22.5,23.5,1200\n940718,24,23,23.75,980\n");
  dorvane.closeInput();
  EXPECT_EQ(0, dorvane.waitForExit());
  EXPECT_EQ(
      "940715    23.000    24.000    22.500    23.500      1200\r\n"
      "940718    23.500    24.000    23.000    23.750       980\r\n",
      dir.read("FMC.ARM"));
  std::string transcript = dir.read("out.txt");
  EXPECT_NE(std::string::npos,
            transcript.find("WHAT IS THE NUMBER OF TRADING DAYS TO BE APPENDED? "));
  EXPECT_NE(std::string::npos, transcript.find("\nFMC,END\n \n"));
  EXPECT_EQ("", dir.read("err.txt"));
}

TEST(DorvanePipe, InputThatEndsEarlyKeepsTheCompletedDays) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"3\nfmc\n" + kDay1 + kDay2, kLine1 + kLine2},
      {"3\nfmc\n" + kDay1 + "940715,24,23", kLine1},
      {"3\nfmc\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testing_support::ScratchDir dir;
    DorvaneProcess dorvane;
    ASSERT_TRUE(dorvane.started());
    dorvane.send(c.input);
    dorvane.closeInput();
    EXPECT_EQ(0, dorvane.waitForExit());
    EXPECT_EQ(c.expected, dir.read("FMC.ARM"));
    EXPECT_EQ(std::string::npos, dir.read("out.txt").find("FMC,END"));
  }
}

TEST(DorvanePipe, KilledProcessLeavesTheCompletedLines) {
  testing_support::ScratchDir dir;
  DorvaneProcess dorvane;
  ASSERT_TRUE(dorvane.started());
  dorvane.send("3\nfmc\n" + kDay1 + kDay2);
  ASSERT_TRUE(waitFor([&] { return lineCount(dir.read("FMC.ARM")) == 2; }));
  dorvane.signal(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, dorvane.waitForExit());
  EXPECT_EQ(kLine1 + kLine2, dir.read("FMC.ARM"));
}

TEST(DorvanePipe, InterruptWhileWaitingEndsWithTheCompletedLinesKept) {
  for (int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    testing_support::ScratchDir dir;
    DorvaneProcess dorvane;
    ASSERT_TRUE(dorvane.started());
    dorvane.send("3\nfmc\n" + kDay1 + "940715,24");
    ASSERT_TRUE(waitFor([&] { return lineCount(dir.read("FMC.ARM")) == 1; }));
    dorvane.signal(number);
    EXPECT_EQ(130, dorvane.waitForExit());
    EXPECT_EQ(kLine1, dir.read("FMC.ARM"));
  }
}

TEST(DorvanePipe, FullDiskStopsWithANotice) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing_support::ScratchDir dir;
  std::filesystem::create_symlink("/dev/full", dir.path() / "GHV.ARM");
  DorvaneProcess dorvane;
  ASSERT_TRUE(dorvane.started());
  dorvane.send("2\nghv\n" + kDay1 + kDay2);
  dorvane.closeInput();
  EXPECT_EQ(1, dorvane.waitForExit());
  std::string transcript = dir.read("out.txt");
  EXPECT_NE(std::string::npos, transcript.find("\nDisk full in module Dorvane  at address "));
  EXPECT_EQ(std::string::npos, transcript.find("Hit any key"));
}

TEST(DorvaneArguments, HelpVersionAndUnknownArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outStart;
    bool errorText;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dorvane", false},
      {{"--version"}, 0, "dorvane 1.0.0\n", false},
      {{"--bogus"}, 2, "", true},
      {{"--help", "extra"}, 2, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    testing_support::ScratchDir dir;
    DorvaneProcess dorvane(c.arguments);
    ASSERT_TRUE(dorvane.started());
    dorvane.closeInput();
    EXPECT_EQ(c.status, dorvane.waitForExit());
    std::string out = dir.read("out.txt");
    EXPECT_EQ(c.outStart, out.substr(0, c.outStart.size()));
    if (c.outStart.empty()) {
      EXPECT_EQ("", out);
    }
    EXPECT_EQ(c.errorText, !dir.read("err.txt").empty());
    EXPECT_FALSE(dir.exists("FMC.ARM"));
  }
}

}  // namespace
