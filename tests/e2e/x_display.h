#pragma once

// What the end-to-end tests of pictures need around an X server: a private
// Xvfb, a shell command's output, and screenshots as RGB values.
//
//   XvfbServer x;                                  // its own display number
//   if (x.display().empty()) SKIP_WITHOUT_INSTALLED_TOOL("Xvfb could not start");
//   std::string id = commandOutput("xwininfo -display " + x.display() + " ...");

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for.h"

namespace e2e {

inline constexpr std::chrono::seconds kPictureTimeout{60};

// Runs a shell command and returns what it printed, and its exit status.
inline testing_support::ChildExit runShell(const std::string& command) {
  return testing_support::runChild("/bin/sh",
                                   {.arguments = {"-c", command}, .timeout = kPictureTimeout});
}

// An X server of its own on a free display number, which it picks itself and
// writes to its standard output. A server can pick the number of one that is
// just ending and then fail to take it over, so the display counts only once
// a client has reached it, and another server is tried when none could. The
// server does not reset when its last client leaves: during a reset it refuses
// new clients, and the client that checked it was reached is the first to leave.
class XvfbServer {
 public:
  // `screen` is the size and depth of its one screen.
  explicit XvfbServer(std::string screen = "1280x1024x24") : screen_(std::move(screen)) {
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) start();
  }
  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when no server could start.
  const std::string& display() const { return display_; }

 private:
  void start() {
    server_ = std::make_unique<testing_support::ChildProcess>(
        "Xvfb",
        testing_support::ChildOptions{.arguments = {"-displayfd", "1", "-noreset", "-screen", "0",
                                                    screen_, "-nolisten", "tcp"}});
    std::string written;
    if (server_->started()) {
      testing_support::waitFor(
          [&] {
            written = server_->outputSoFar();
            return written.find('\n') != std::string::npos || server_->hasEnded();
          },
          kPictureTimeout);
    }
    const std::size_t end = written.find('\n');
    const std::string display = end == std::string::npos ? "" : ":" + written.substr(0, end);
    const bool reached =
        !display.empty() &&
        testing_support::waitFor(
            [&] {
              return server_->hasEnded() ||
                     runShell("xwininfo -root -display " + display + " >/dev/null 2>&1").status() ==
                         0;
            },
            kPictureTimeout) &&
        !server_->hasEnded();
    if (reached) {
      display_ = display;
    } else {
      stop();
    }
  }
  void stop() {
    if (!server_) return;
    // SIGTERM lets the server remove its lock file and socket.
    server_->signal(SIGTERM);
    server_->wait(kPictureTimeout);
    server_.reset();
  }

  std::string screen_;
  std::unique_ptr<testing_support::ChildProcess> server_;
  std::string display_;
};

// Runs a shell command and returns what it printed.
inline std::string commandOutput(const std::string& command) { return runShell(command).out; }

// A screenshot as 0xRRGGBB values.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

// The PC colour nearest to an RGB value, for pictures whose colours a
// terminal rounded.
inline int nearestPcColour(std::uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int colour = 0; colour < 16; ++colour) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long d = static_cast<long>((rgb >> shift) & 0xFF) -
                     static_cast<long>((platform::kPcPalette[colour] >> shift) & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = colour;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace e2e
