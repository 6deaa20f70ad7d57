#pragma once

// Runs another program as a child of the test, the one way the end-to-end tests
// start the real binaries and the tools around them (tmux, Xvfb, xwd).
//
//   ChildExit run = runChild(TOLLAN_BIN, {.arguments = {"--help"}, .input = "4\n"});
//   run.status();  run.out;  run.err;  run.timedOut;
//
//   ChildProcess dorvane(DORVANE_BIN, {.interactive = true});
//   dorvane.send("2\n");  dorvane.closeInput();  ChildExit end = dorvane.wait();
//
// Output goes to unnamed in-memory files, so a child never blocks on a full
// pipe and what it wrote so far can be read while it runs; a grandchild that
// keeps the files open does not delay the end either.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct ChildExit {
  bool started = false;
  bool timedOut = false;        // the child outlived the timeout and was killed
  std::optional<int> exitCode;  // when it exited by itself
  std::optional<int> signal;    // when a signal ended it
  std::string out;              // standard output, with standard error when merged
  std::string err;

  // The exit code, or 128 plus the signal as a shell reports it; -1 when the
  // child did not start or did not end within the timeout.
  int status() const;
};

struct ChildOptions {
  std::vector<std::string> arguments{};  // after the program's own name
  // Standard input: these bytes on a pipe and then its end, or else the file,
  // or else /dev/null.
  std::optional<std::string> input{};
  std::filesystem::path inputFile{};
  // Standard input is a pipe that stays open for send() until closeInput().
  bool interactive = false;
  std::filesystem::path directory{};  // empty: the test's current directory
  bool errorsToOutput = false;        // standard error into `out`, as 2>&1 does
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

class ChildProcess {
 public:
  // `program` is a path, or a name looked up in PATH.
  ChildProcess(const std::string& program, const ChildOptions& options = {});
  // A child still running is killed, so that no test leaves one behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes to the child's standard input (interactive only); a child that has
  // closed it makes the write fail instead of ending the test.
  void send(std::string_view bytes);
  void closeInput();
  void signal(int number);
  // True once the child has ended; wait() then reports how.
  bool hasEnded();

  // What the child has written up to now.
  std::string outputSoFar() const;
  std::string errorsSoFar() const;

  // Waits for the end, at most the timeout of the options or the one given;
  // after that the child is killed and the result says timedOut.
  ChildExit wait();
  ChildExit wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  bool timedOut_ = false;
  int rawStatus_ = 0;
  std::chrono::milliseconds timeout_;
};

// Starts the program, waits for its end and returns what it wrote.
ChildExit runChild(const std::string& program, const ChildOptions& options = {});

}  // namespace testing_support
