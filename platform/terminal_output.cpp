#include "platform/terminal_output.h"

#include <array>

namespace platform {
namespace {

// The terminal colours of PC colours 0..7 (PC 1 is blue, the terminal's 1 is red).
constexpr std::array<short, 8> kTerminalBase = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalWriter::Attributes TerminalWriter::attributesOf(const TerminalCell& cell) const {
  Attributes attributes;
  if (strings_.colours > 0) {
    const CursesColour fg = cursesForeground(cell.fg, strings_.colours);
    attributes.fg = fg.colour;
    attributes.bold = fg.bold;
    attributes.bg = cursesBackground(cell.bg);
  } else {
    attributes.reverse = cell.bg != 0;
    attributes.bold = cell.fg >= 8;
  }
  return attributes;
}

void TerminalWriter::setAttributes(const Attributes& wanted, std::string& out) {
  if (attributesKnown_ && wanted == attributes_) return;
  // Bold and reverse have no portable way off but the reset of all.
  if (!attributesKnown_ || (attributes_.bold && !wanted.bold) ||
      (attributes_.reverse && !wanted.reverse)) {
    out += strings_.reset;
    attributes_ = Attributes{};
    attributesKnown_ = true;
  }
  if (wanted.bold && !attributes_.bold) out += strings_.bold;
  if (wanted.reverse && !attributes_.reverse) out += strings_.reverse;
  if (wanted.fg != attributes_.fg && strings_.foreground) out += strings_.foreground(wanted.fg);
  if (wanted.bg != attributes_.bg && strings_.background) out += strings_.background(wanted.bg);
  attributes_ = wanted;
}

std::string TerminalWriter::movement(int row, int column, bool toWrite) const {
  if (cursorKnown_ && row == row_ && column == column_ && (toWrite || !wrapPending_)) return {};
  std::string best = strings_.cursorAddress(row, column);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursorKnown_ && !wrapPending_) {
    if (row == row_) {
      if (column == 0) consider("\r");
      if (strings_.columnAddress) consider(strings_.columnAddress(column));
      if (column > column_ && strings_.cursorRight)
        consider(strings_.cursorRight(column - column_));
    } else if (strings_.rowAddress) {
      if (column == column_) consider(strings_.rowAddress(row));
      if (column == 0) consider("\r" + strings_.rowAddress(row));
    }
  }
  return best;
}

void TerminalWriter::moveTo(int row, int column, std::string& out, bool toWrite) {
  const std::string bytes = movement(row, column, toWrite);
  if (!bytes.empty()) wrapPending_ = false;
  out += bytes;
  cursorKnown_ = true;
  row_ = row;
  column_ = column;
}

void TerminalWriter::draw(const CellGrid& frame, int top, CellGrid& shown, bool shownKnown,
                          int terminalRows, int terminalColumns, CellPlace cursor,
                          std::string& out) {
  for (int row = 0; row < shown.rows(); ++row) {
    const TerminalCell* wanted = frame[top + row];
    TerminalCell* showing = shown[row];
    for (int column = 0; column < shown.columns(); ++column) {
      if (shownKnown && wanted[column] == showing[column]) continue;
      const bool lastColumn = column == terminalColumns - 1;
      if (lastColumn && row == terminalRows - 1 && strings_.wrapsAtOnce) {
        showing[column] = wanted[column];
        continue;
      }
      const Attributes attributes = attributesOf(wanted[column]);
      // A few unchanged cells of the same attributes just before are cheaper
      // to write again than a cursor movement over them.
      if (cursorKnown_ && attributesKnown_ && row == row_ && column > column_ &&
          attributes == attributes_) {
        std::size_t bytes = 0;
        bool same = true;
        for (int between = column_; between < column && same; ++between) {
          bytes += wanted[between].glyph.size();
          same = attributesOf(wanted[between]) == attributes_;
        }
        if (same && bytes <= movement(row, column, true).size()) {
          for (int between = column_; between < column; ++between) out += wanted[between].glyph;
          column_ = column;
          wrapPending_ = false;
        }
      }
      moveTo(row, column, out, true);
      setAttributes(attributes, out);
      out += wanted[column].glyph;
      showing[column] = wanted[column];
      // At the last column the cursor waits to wrap, or wrapped, as the
      // terminal does it: the next character goes to the start of the next
      // row, where a movement from it would not be what it seems.
      wrapPending_ = false;
      if (!lastColumn) {
        column_ = column + 1;
      } else if (strings_.autoMargins && row + 1 < terminalRows) {
        wrapPending_ = true;
        row_ = row + 1;
        column_ = 0;
      } else {
        cursorKnown_ = false;
      }
    }
  }
  moveTo(cursor.row, cursor.column, out, false);
  // Curses, when it ends its screen as the program is stopped, resets the
  // colours but not bold or reverse, which it does not know to be on.
  if (attributes_.bold || attributes_.reverse) {
    out += strings_.reset;
    attributes_ = Attributes{};
  }
}

void TerminalWriter::clear(std::string& out) {
  wrapPending_ = false;
  out += strings_.reset;
  attributes_ = Attributes{};
  attributesKnown_ = true;
  out += strings_.clear;
  cursorKnown_ = true;
  row_ = 0;
  column_ = 0;
}

void TerminalWriter::handOver(int row, int column, std::string& out) {
  wrapPending_ = false;
  out += strings_.reset;
  attributes_ = Attributes{};
  attributesKnown_ = true;
  cursorKnown_ = false;
  moveTo(row, column, out, false);
}

CursesColour cursesForeground(int pcColour, int colours) {
  const short base = kTerminalBase[pcColour & 7];
  if (pcColour < 8) return {base, false};
  if (colours >= 16) return {static_cast<short>(base + 8), false};
  return {base, true};
}

short cursesBackground(int pcColour) { return kTerminalBase[pcColour & 7]; }

}  // namespace platform
