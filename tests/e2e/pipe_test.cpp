#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

struct Finished {
  int status = -1;  // the exit status, -1 when the program did not exit by itself
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs TOLLAN_BIN in the current directory with `input` on a pipe as its
// standard input (or /dev/null when input is null); kills it after the deadline.
Finished runTollan(const std::vector<std::string>& args, const char* input,
                   std::chrono::seconds deadline = std::chrono::seconds(30)) {
  int in[2], out[2], err[2];
  EXPECT_EQ(0, ::pipe(in));
  EXPECT_EQ(0, ::pipe(out));
  EXPECT_EQ(0, ::pipe(err));
  // The keys go into the pipe before the program starts, so that a program
  // which ends without reading them cannot make this write fail.
  if (input != nullptr) {
    std::string bytes(input);
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(in[1], bytes.data(), bytes.size()));
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int source = input == nullptr ? ::open("/dev/null", O_RDONLY) : in[0];
    ::dup2(source, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    std::vector<char*> argv{const_cast<char*>(TOLLAN_BIN)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TOLLAN_BIN, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[1]);

  Finished result;
  auto end = std::chrono::steady_clock::now() + deadline;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char block[4096];
      ssize_t n = ::read(fds[i].fd, block, sizeof block);
      if (n > 0) {
        sinks[i]->append(block, n);
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int wait = 0;
  ::waitpid(pid, &wait, 0);
  if (WIFEXITED(wait)) result.status = WEXITSTATUS(wait);
  return result;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(Pipe, WrongChoiceThenQuit) {
  testing_support::ScratchDir dir;
  Finished run = runTollan({}, "7\n4\n");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_NE(std::string::npos,
            run.out.find("THIS PROGRAM IT WILL PREDICT THE NEXT-DAY PRICE OF ANY STOCK ANYWHERE."));
  EXPECT_NE(std::string::npos, run.out.find("Used data(yymmdd) from 940714 to 940916 inclusive."));
  EXPECT_EQ(2u, countOf(run.out, "MENU OF CHOICES"));
  EXPECT_EQ(2u, countOf(run.out, "4. Quit this program."));
  EXPECT_NE(std::string::npos, run.out.find("What number will it be?---->7\n"));
  EXPECT_EQ(1u, countOf(run.out, "Enter 1,2,3, or 4"));
  EXPECT_NE(std::string::npos, run.out.find("What number will it be?---->4\n"));
  EXPECT_EQ(std::string::npos, run.out.find("Redo from start"));
  EXPECT_EQ(std::string::npos, run.out.find(" in module "));
}

TEST(Pipe, EmptyInputEndsNormally) {
  testing_support::ScratchDir dir;
  Finished run = runTollan({}, nullptr);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(1u, countOf(run.out, "What number will it be?---->"));
}

TEST(Pipe, InputEndingWithoutQuitEndsNormally) {
  testing_support::ScratchDir dir;
  Finished run = runTollan({}, "7\n");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(1u, countOf(run.out, "Enter 1,2,3, or 4"));
  EXPECT_EQ(2u, countOf(run.out, "What number will it be?---->"));
}

struct ArgumentCase {
  std::vector<std::string> args;
  int status;
  bool stdoutText;
  bool stderrLine;
};

const ArgumentCase kArgumentCases[] = {
    {{"--help"}, 0, true, false},
    {{"--version"}, 0, true, false},
    {{"--bogus"}, 2, false, true},
    {{"extra"}, 2, false, true},
    {{"--help", "--version"}, 2, false, true},
};

TEST(Pipe, CommandLineArguments) {
  testing_support::ScratchDir dir;
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " ..." : ""));
    // The keys would show the menu if the arguments were not handled first.
    Finished run = runTollan(c.args, "4\n");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(std::string::npos, run.out.find("MENU OF CHOICES"));
    EXPECT_EQ(c.stdoutText, !run.out.empty());
    if (c.stderrLine) {
      EXPECT_EQ(1u, countOf(run.err, "\n"));
      EXPECT_EQ('\n', run.err.back());
    } else {
      EXPECT_EQ("", run.err);
    }
  }
  EXPECT_NE(std::string::npos, runTollan({"--version"}, nullptr).out.find("1.0.0"));
  EXPECT_EQ(0u, runTollan({"--help"}, nullptr).out.find("Usage: tollan"));
}

}  // namespace
