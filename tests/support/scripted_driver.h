#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

// A driver for tests: keystrokes come from a script, one for every wait, and
// the screens are kept at every wait so that a test can look at them.
class ScriptedDriver : public Driver {
 public:
  struct Snapshot {
    TextScreen text;
    Mode mode = Mode::Text;
    std::shared_ptr<const GraphicsScreen> graphics;  // only in graphics mode
    std::size_t transcriptLength = 0;
  };

  // Each character is one keystroke; '\n' stands for Enter.
  ScriptedDriver& type(std::string_view keys);
  ScriptedDriver& special(unsigned char scanCode);
  // A shift key pressed alone.
  ScriptedDriver& modifier();
  // Ctrl-C at this point of the script.
  ScriptedDriver& interrupt();
  ScriptedDriver& redirected(bool value) {
    redirected_ = value;
    return *this;
  }

  void onText(std::string_view text) override { transcript += text; }
  void onLineBreak() override { transcript += '\n'; }
  void onClear() override { transcript += '\n'; }
  WaitResult waitForInput(Machine& machine) override;
  bool redirected() const override { return redirected_; }
  void reportError(std::string_view line, bool /*shownOnScreen*/) override {
    errors += line;
    errors += '\n';
  }
  void leaveLine(std::string_view line) override {
    leftLines += line;
    leftLines += '\n';
  }

  // The script ran out while the program still waited for input.
  bool exhausted = false;
  std::vector<Snapshot> snapshots;
  std::string transcript;
  // The lines for standard error, and those left after the end, each ended by '\n'.
  std::string errors;
  std::string leftLines;

  std::size_t remainingEvents() const { return events_.size() - next_; }

 private:
  struct Event {
    enum Kind { Key, Modifier, Interrupt } kind;
    std::string keystroke;
  };
  std::vector<Event> events_;
  std::size_t next_ = 0;
  bool redirected_ = false;
  std::shared_ptr<const GraphicsScreen> lastFrame_;
};

// A printer that keeps the lines, for tests.
class RecordingPrinter : public Printer {
 public:
  void beginJob(std::string_view heading) override { headings.emplace_back(heading); }
  bool printLine(std::string_view line) override {
    if (failing) return false;
    lines.emplace_back(line);
    return true;
  }
  const char* destination() const override { return "the test"; }
  std::vector<std::string> headings;
  std::vector<std::string> lines;
  bool failing = false;
};

}  // namespace platform
