/*
 * Plays a prepared list of key presses and interrupts to a program and records what it showed. The
 * calls that add events return the driver, so a script can be chained; each waitForInput first
 * saves a snapshot and then hands over the next event.
 */
#include "tests/support/scripted_driver.h"

namespace platform {

ScriptedDriver& ScriptedDriver::type(std::string_view keys) {
  for (char ch : keys)
    events_.push_back(Event{Event::Key, std::string(1, ch == '\n' ? kEnter : ch)});
  return *this;
}

ScriptedDriver& ScriptedDriver::special(unsigned char scanCode) {
  // An extended key is two bytes, a zero and then the scan code.
  events_.push_back(Event{Event::Key, std::string{'\0', static_cast<char>(scanCode)}});
  return *this;
}

ScriptedDriver& ScriptedDriver::modifier() {
  events_.push_back(Event{Event::Modifier, {}});
  return *this;
}

ScriptedDriver& ScriptedDriver::interrupt() {
  events_.push_back(Event{Event::Interrupt, {}});
  return *this;
}

WaitResult ScriptedDriver::waitForInput(Machine& machine) {
  Snapshot snapshot;
  snapshot.text = machine.screen();
  snapshot.mode = machine.mode;
  snapshot.transcriptLength = transcript.size();
  if (machine.mode == Mode::Graphics) {
    // Waits with an unchanged picture share one copy of the pixels; the generation is compared
    // first, as the cheaper test.
    if (!lastFrame_ || lastFrame_->generation() != machine.graphics.generation() ||
        lastFrame_->pixels() != machine.graphics.pixels()) {
      lastFrame_ = std::make_shared<const GraphicsScreen>(machine.graphics);
    }
    snapshot.graphics = lastFrame_;
  }
  snapshots.push_back(std::move(snapshot));
  // Past the end of the script, further waits still add snapshots and report the end again.
  if (next_ >= events_.size()) {
    exhausted = true;
    return WaitResult::EndOfInput;
  }
  const Event& event = events_[next_++];
  switch (event.kind) {
    case Event::Key:
      machine.keyboard.push(event.keystroke);
      return WaitResult::Input;
    case Event::Modifier:
      machine.keyboard.pushModifierPress();
      return WaitResult::Input;
    case Event::Interrupt:
      return WaitResult::Interrupted;
  }
  return WaitResult::EndOfInput;
}

}  // namespace platform
