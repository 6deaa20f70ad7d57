#pragma once

// A detached tmux session running one command in a pane of a fixed size, for
// tests that drive a program through a real terminal.
//
//   TmuxSession tmux;                            // a private tmux server
//   ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir, 80, 25));
//   ASSERT_TRUE(tmux.waitForText("What number will it be?---->"));
//   tmux.sendKeys("7");                          // literal text
//   tmux.sendKey("Enter");                       // a tmux key name: Enter, Escape, C-c, F1, Up
//   std::string screen = tmux.capture();         // plain text, one line per row
//   std::string row = tmux.row(12);              // one row, numbered from 1
//   std::string raw = tmux.capture(true);        // with colour escapes
//   std::optional<int> status = tmux.waitForExit();
//
// Each session uses its own tmux server socket, so tests can run in parallel and
// never touch the user's tmux. The pane stays open after the command ends
// (remain-on-exit), so the final screen and the exit status can be read. Every
// wait polls for its condition and gives up after a timeout; none sleeps to
// synchronise. The destructor kills the server.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/wait_for.h"

namespace e2e {

class TmuxSession {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  TmuxSession() {
    static std::atomic<int> counter{0};
    socket_ = "tollan-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }
  ~TmuxSession() { tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` (a shell command line) in `directory` in a pane of
  // columns x rows cells with TERM=tmux-256color and a UTF-8 locale;
  // `environment` holds extra NAME=value settings (a later one wins). A
  // simple command runs in place of the shell, so panePid() is its process.
  // False when tmux could not start the session.
  bool start(const std::string& command, const std::string& directory, int columns, int rows,
             const std::vector<std::string>& environment = {}) {
    std::string env = "-e TERM=tmux-256color -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8";
    for (const std::string& setting : environment) env += " -e " + quote(setting);
    // The server options must be set before the command can end, so the pane
    // is created by new-session and the options go into the same tmux call.
    std::string line = "new-session -d -s main -x " + std::to_string(columns) + " -y " +
                       std::to_string(rows) + " -c " + quote(directory) + " " + env + " " +
                       quote(command) +
                       " \\; set-option -g remain-on-exit on \\; set-option -g status off";
    if (tmux(line) != 0) return false;
    // new-session sizes the window only when the client is attached; force it.
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    return true;
  }

  // Types `text` literally, character by character.
  void sendKeys(const std::string& text) { tmux("send-keys -t main -l " + quote(text)); }
  // Presses one named key as tmux spells it: Enter, Escape, BSpace, C-c, C-z, F1, Up, ...
  void sendKey(const std::string& keyName) { tmux("send-keys -t main " + keyName); }

  void resize(int columns, int rows) {
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // The visible pane, one line per row; with `escapes`, including the colour
  // and attribute escape sequences tmux would send to reproduce it.
  std::string capture(bool escapes = false) {
    return output(std::string("capture-pane -p -t main") + (escapes ? " -e" : ""));
  }
  // Row `row` of the pane (numbered from 1) with trailing blanks removed, or ""
  // when the pane has fewer rows.
  std::string row(int row) {
    std::istringstream lines(capture());
    std::string line;
    for (int i = 1; std::getline(lines, line); ++i) {
      if (i == row) return line.erase(line.find_last_not_of(' ') + 1);
    }
    return {};
  }

  // Waits until the pane shows `text` somewhere; false after the timeout.
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout = kDefaultTimeout) {
    return waitFor([&] { return capture().find(text) != std::string::npos; }, timeout);
  }
  // Waits until `condition` holds, polling every 20 ms; false after the timeout.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout) {
    return testing_support::waitFor(condition, timeout);
  }

  // Waits until the command has ended and returns its exit status (128 plus the
  // signal number when a signal killed it); nothing after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout) {
    std::optional<int> status;
    waitFor(
        [&] {
          // Either field may be empty, so they are separated explicitly.
          std::istringstream fields(
              output("display-message -p -t main '#{pane_dead}:#{pane_dead_status}:"
                     "#{pane_dead_signal}'"));
          std::string dead, code, signal;
          std::getline(fields, dead, ':');
          std::getline(fields, code, ':');
          std::getline(fields, signal);
          if (dead != "1") return false;
          if (code.empty() && signal.empty()) {
            // The server sometimes misses the command's SIGCHLD; a child of its
            // own that ends makes it collect every finished child.
            tmux("run-shell true");
            return false;
          }
          const int signalNumber = std::atoi(signal.c_str());
          status = signalNumber != 0 ? 128 + signalNumber : std::atoi(code.c_str());
          return true;
        },
        timeout);
    return status;
  }

  // The process id of the command in the pane, or 0 when it is not known.
  pid_t panePid() {
    return static_cast<pid_t>(
        std::atoi(output("display-message -p -t main '#{pane_pid}'").c_str()));
  }

  // The name of the session's server socket, for a client of its own: `tmux -L
  // <socket> attach -t main`.
  const std::string& socket() const { return socket_; }

  // Runs a tmux command line (the part after `tmux -L socket`) and returns its exit status.
  int tmux(const std::string& arguments) { return shell(arguments).status(); }
  // Runs a tmux command line and returns what it printed.
  std::string output(const std::string& arguments) { return shell(arguments).out; }

  // Single-quotes `text` for the shell.
  static std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

 private:
  // The arguments are written for the shell: they hold quoted words and
  // tmux's "\\;" command separators.
  testing_support::ChildExit shell(const std::string& arguments) {
    return testing_support::runChild(
        "/bin/sh",
        {.arguments = {"-c", "tmux -L " + socket_ + " " + arguments}, .timeout = kDefaultTimeout});
  }

  std::string socket_;
};

}  // namespace e2e
