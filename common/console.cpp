#include "common/console.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "platform/machine.h"

namespace common {
namespace {

using platform::machine;

constexpr std::string_view kQuestionMark = "? ";
constexpr std::string_view kRedoFromStart = "Redo from start";

platform::TextScreen& screen() { return machine().screen(); }

void notifyChanged() { machine().driver->screenChanged(machine()); }

void breakLine(platform::Machine& m) {
  platform::TextScreen& s = m.screen();
  if (s.row() >= platform::kTextAreaRows && m.mode == platform::Mode::Graphics) {
    m.graphics.scrollTextArea(s.bg());
  }
  s.lineBreak();
}

void breakLine() { breakLine(machine()); }

// Writes one character at the cursor, wrapping past column 80.
void putChar(platform::Machine& m, unsigned char ch) {
  platform::TextScreen& s = m.screen();
  if (s.column() > platform::kColumns) breakLine(m);
  int row = s.row();
  int column = s.column();
  s.put(ch);
  if (m.mode == platform::Mode::Graphics) m.graphics.drawGlyph(row, column, ch, s.fg(), s.bg());
}

void putChar(unsigned char ch) { putChar(machine(), ch); }

void echo(std::string_view text) {
  platform::Machine& m = machine();
  if (m.mode == platform::Mode::Text) {
    // No glyphs to draw: the cells take the text a row's run at a time.
    m.screen().write(text);
  } else {
    for (char ch : text) putChar(m, static_cast<unsigned char>(ch));
  }
  m.driver->onText(text);
  m.driver->screenChanged(m);
}

// An interrupt ends with the shell's 128 + the signal. The end of input is a
// normal end only where the program allows it; elsewhere a script was cut short.
[[noreturn]] void endOnWait(platform::WaitResult result, std::string_view prompt) {
  if (result == platform::WaitResult::Interrupted) {
    throw platform::ProgramExit{platform::interruptStatus()};
  }
  if (machine().inputMayEnd) throw platform::ProgramExit{0};
  throw InputEnded{std::string(prompt)};
}

// Blocks for the next keystroke of the line editor.
std::string nextKeystroke(std::string_view prompt) {
  platform::Machine& m = machine();
  m.driver->pollInput(m);
  while (!m.keyboard.hasKey()) {
    m.keyboard.takeModifierPress();
    platform::WaitResult result = m.driver->waitForInput(m);
    if (result != platform::WaitResult::Input) endOnWait(result, prompt);
  }
  return m.keyboard.take();
}

// Blanks the cells from the cursor to the end of its row, on the screen in use.
void blankRestOfRow() {
  platform::Machine& m = machine();
  platform::TextScreen& s = m.screen();
  for (int column = s.column(); column <= platform::kColumns; ++column) {
    s.at(s.row(), column) = platform::Cell{' ', s.fg(), s.bg()};
    if (m.mode == platform::Mode::Graphics) {
      m.graphics.drawGlyph(s.row(), column, ' ', s.fg(), s.bg());
    }
  }
}

// The line editor: echoes at the cursor, Backspace deletes, Esc erases the
// line, Enter ends it. Characters beyond maxLength are dropped. The rest of
// the row is blanked first, so that an earlier answer there does not read as
// part of this one.
std::string editLine(std::string_view prompt, std::size_t maxLength) {
  blankRestOfRow();
  notifyChanged();
  std::string line;
  struct Place {
    int row;
    int column;
    long scrolls;
  };
  std::vector<Place> places;
  for (;;) {
    std::string key = nextKeystroke(prompt);
    if (key.empty() || key[0] == '\0') continue;  // special keys do not edit
    char ch = key[0];
    if (ch == platform::kEnter) return line;
    if (ch == platform::kBackspace || ch == '\x7f' || ch == platform::kEscape) {
      std::size_t keep = ch == platform::kEscape ? 0 : (line.empty() ? 0 : line.size() - 1);
      while (line.size() > keep) {
        Place p = places.back();
        places.pop_back();
        line.pop_back();
        // The screen may have scrolled since the character was typed.
        int row = p.row - static_cast<int>(screen().scrolls() - p.scrolls);
        if (row < 1) continue;
        platform::TextScreen& s = screen();
        s.setCursor(row, p.column);
        putChar(' ');
        s.setCursor(row, p.column);
      }
      notifyChanged();
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 && ch != '\t') continue;
    if (line.size() >= maxLength) continue;
    platform::TextScreen& s = screen();
    if (s.column() > platform::kColumns) breakLine();
    places.push_back(Place{s.row(), s.column(), s.scrolls()});
    line += ch;
    const std::string_view shown = ch == '\t' ? std::string_view(" ") : std::string_view(&ch, 1);
    putChar(static_cast<unsigned char>(shown[0]));
    machine().driver->onTypedText(shown);
    notifyChanged();
  }
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Splits off one item; a text item in double quotes runs to the next quote.
struct ItemText {
  std::string_view text;
  bool quoted = false;
};

// Parses the typed line into values; false for a bad entry.
bool parseItems(std::string_view line, std::initializer_list<InputTarget> targets,
                std::vector<std::variant<std::int16_t, float, double, std::string>>& values) {
  std::size_t pos = 0;
  std::size_t index = 0;
  for (const InputTarget& target : targets) {
    if (index > 0) {
      if (pos >= line.size() || line[pos] != ',') return false;  // fewer items than asked for
      ++pos;
    }
    ++index;
    std::size_t end = line.find(',', pos);
    if (std::holds_alternative<std::string*>(target)) {
      std::size_t start = pos;
      while (start < line.size() && (isBlank(line[start]) || line[start] == '\n')) ++start;
      if (start < line.size() && line[start] == '"') {
        std::size_t close = line.find('"', start + 1);
        std::size_t stop = close == std::string_view::npos ? line.size() : close;
        values.emplace_back(std::string(line.substr(start + 1, stop - start - 1)));
        pos = close == std::string_view::npos ? line.size() : close + 1;
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos < line.size() && line[pos] != ',') return false;
        continue;
      }
      std::size_t stop = end == std::string_view::npos ? line.size() : end;
      std::size_t last = stop;
      while (last > start && isBlank(line[last - 1])) --last;
      values.emplace_back(std::string(line.substr(start, last - start)));
      pos = stop;
      continue;
    }
    std::size_t stop = end == std::string_view::npos ? line.size() : end;
    std::string_view item = line.substr(pos, stop - pos);
    NumberType type = std::holds_alternative<std::int16_t*>(target) ? NumberType::Int16
                      : std::holds_alternative<float*>(target)      ? NumberType::Single
                                                                    : NumberType::Double;
    NumberScan scan = scanNumber(item, type);
    if (scan.outOfRange) return false;
    for (std::size_t i = scan.end; i < item.size(); ++i) {
      if (!isBlank(item[i])) return false;
    }
    std::visit([&values](auto v) { values.emplace_back(v); }, scan.value);
    pos = stop;
  }
  for (std::size_t i = pos; i < line.size(); ++i) {
    if (!isBlank(line[i])) return false;  // more items than asked for
  }
  return true;
}

void store(const InputTarget& target,
           const std::variant<std::int16_t, float, double, std::string>& value) {
  std::visit(
      [&value](auto* out) {
        using T = std::remove_pointer_t<decltype(out)>;
        *out = std::get<T>(value);
      },
      target);
}

bool isBlankLine(std::string_view line) {
  for (char ch : line) {
    if (!isBlank(ch)) return false;
  }
  return true;
}

void printPrompt(std::string_view prompt, PromptForm form) {
  if (!prompt.empty()) printText(prompt);
  if (form == PromptForm::Question) printText(kQuestionMark);
}

}  // namespace

InputMayEndHere::InputMayEndHere() : outer_(machine().inputMayEnd) { machine().inputMayEnd = true; }

InputMayEndHere::~InputMayEndHere() { machine().inputMayEnd = outer_; }

void clearScreen() {
  platform::Machine& m = machine();
  platform::TextScreen& s = m.screen();
  s.clear();
  if (m.mode == platform::Mode::Graphics) m.graphics.clear(s.bg());
  m.driver->onClear();
  notifyChanged();
}

void setCursor(int row, int column) {
  screen().setCursor(row, column);
  machine().driver->cursorMoved(machine());
  notifyChanged();
}

void setColours(int foreground, int background) { screen().setColours(foreground, background); }

void lineBreak() {
  breakLine();
  machine().driver->onLineBreak();
  notifyChanged();
}

void printLines(std::span<const std::string_view> lines, std::size_t width) {
  for (std::string_view line : lines) {
    if (line.size() >= width) {
      printText(line, Ending::Line);
    } else {
      printText(std::string(line) + std::string(width - line.size(), ' '), Ending::Line);
    }
  }
}

void clearRestOfRow() {
  blankRestOfRow();
  notifyChanged();
}

void pressAnyKey() {
  waitKey();
  readKey();
}

bool pauseOrLeave() {
  waitKey();
  const std::string key = readKey();
  return key == std::string(1, platform::kEscape) || upperCase(key) == "Q";
}

void printText(std::string_view text, Ending ending) {
  platform::TextScreen& s = screen();
  int room = platform::kColumns - s.column() + 1;
  if (!text.empty() && static_cast<int>(text.size()) > room && s.column() != 1) {
    breakLine();
    // A transcript shows the text on the new line, as the screen does.
    machine().driver->onLineBreak();
  }
  echo(text);
  if (ending == Ending::Line) lineBreak();
}

void printNumber(Number value, Ending ending) {
  // Formed on the stack: the run shows its day number this way every day.
  char text[kMaxFreeForm + 1];
  char* end = writeFreeForm(text, value);
  *end++ = ' ';
  printText(std::string_view(text, static_cast<std::size_t>(end - text)), ending);
}

bool inputLine(std::string_view prompt, PromptForm form, AfterEnter after,
               std::initializer_list<InputTarget> targets) {
  for (;;) {
    printPrompt(prompt, form);
    std::string line = editLine(prompt, kMaxInputLine);
    if (after == AfterEnter::LineBreak) lineBreak();
    std::vector<std::variant<std::int16_t, float, double, std::string>> values;
    if (parseItems(line, targets, values)) {
      std::size_t i = 0;
      for (const InputTarget& target : targets) store(target, values[i++]);
      return !isBlankLine(line);
    }
    lineBreak();
    printText(kRedoFromStart, Ending::Line);
  }
}

std::string inputAnyLine(std::string_view prompt, PromptForm form, AfterEnter after,
                         std::size_t maxLength) {
  printPrompt(prompt, form);
  std::string line = editLine(prompt, std::min(maxLength, kMaxInputLine));
  if (after == AfterEnter::LineBreak) lineBreak();
  return line;
}

void waitKey() {
  platform::Machine& m = machine();
  m.driver->pollInput(m);
  // A modifier pressed before the wait began does not end it.
  while (m.keyboard.takeModifierPress()) {
  }
  while (!m.keyboard.hasKey()) {
    platform::WaitResult result = m.driver->waitForInput(m);
    if (result == platform::WaitResult::Interrupted) endOnWait(result, {});
    // With no more input to come the wait ends as if a key had been pressed.
    if (result == platform::WaitResult::EndOfInput) return;
    if (m.keyboard.takeModifierPress()) return;
  }
}

std::string readKey() {
  platform::Machine& m = machine();
  m.driver->pollInput(m);
  return m.keyboard.take();
}

void setGraphicsMode(bool on) {
  platform::Machine& m = machine();
  platform::TextScreen& from = m.screen();
  int fg = from.fg();
  int bg = from.bg();
  m.mode = on ? platform::Mode::Graphics : platform::Mode::Text;
  platform::TextScreen& to = m.screen();
  to.setColours(fg, bg);
  to.clear();
  if (on) m.graphics.clear(0);
  m.driver->modeChanged(m);
  m.driver->onClear();
  notifyChanged();
}

void setGraphicsTitle(std::string_view title) { machine().graphicsTitle = title; }

void drawLine(float x1, float y1, float x2, float y2, int colour) {
  machine().graphics.line(x1, y1, x2, y2, static_cast<std::uint8_t>(colour));
  notifyChanged();
}

void drawLine(float x1, float y1, float x2, float y2, int colour,
              const platform::PixelBox& inside) {
  machine().graphics.line(x1, y1, x2, y2, static_cast<std::uint8_t>(colour), inside);
  notifyChanged();
}

platform::Printer* printer() { return machine().printer; }

bool redirected() { return machine().driver->redirected(); }

void setClosingLine(std::string line) { machine().closingLine = std::move(line); }

}  // namespace common
