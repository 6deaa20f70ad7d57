#include "platform/terminal_output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// The terminal colours of PC colours 0..7 (PC 1 is blue, the terminal's 1 is red).
constexpr std::array<short, 8> kTerminalBase = {0, 4, 2, 6, 1, 5, 3, 7};

bool isBlank(const TerminalCell& cell) { return cell.glyph == " "; }

// The parameters of an ECMA-48 attribute sequence (ESC [ digits and semicolons m), or none.
std::optional<std::string_view> sgrParameters(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm')
    return std::nullopt;
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  for (const char c : parameters)
    if ((c < '0' || c > '9') && c != ';') return std::nullopt;
  return parameters;
}

// Appends an attribute's sequence to `bytes`, as parameters of the sequence
// that `bytes` ends with when both are of that form: the terminal reads
// ESC[97;40m as ESC[97m ESC[40m.
void appendAttribute(std::string& bytes, const std::string& sequence) {
  const std::optional<std::string_view> parameters = sgrParameters(sequence);
  const std::size_t last = bytes.rfind('\x1b');
  if (parameters && last != std::string::npos &&
      sgrParameters(std::string_view(bytes).substr(last))) {
    bytes.back() = ';';
    bytes += *parameters;
    bytes += 'm';
    return;
  }
  bytes += sequence;
}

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

TerminalCell TerminalWriter::written(const TerminalCell& cell, const Attributes& attributes) const {
  if (attributesOf(cell) == attributes) return cell;
  // Only a blank is written in attributes not its own (showsIn), and only its foreground differs.
  TerminalCell shows = cell;
  if (strings_.colours == 0) {
    shows.fg = attributes.bold ? 15 : 7;
  } else {
    // The terminal's colours 0..7 and the PC's map to each other both ways.
    const auto pc =
        static_cast<std::uint8_t>(kTerminalBase[static_cast<std::size_t>(attributes.fg & 7)]);
    shows.fg = static_cast<std::uint8_t>(pc + (attributes.fg >= 8 || attributes.bold ? 8 : 0));
  }
  return shows;
}

bool TerminalWriter::looksLike(const TerminalCell& wanted, const TerminalCell& showing,
                               bool exact) const {
  return wanted.glyph == showing.glyph && showsIn(wanted, attributesOf(showing), exact);
}

bool TerminalWriter::showsIn(const TerminalCell& cell, const Attributes& attributes,
                             bool exact) const {
  const Attributes own = attributesOf(cell);
  // In reverse video a blank shows its foreground, bright when bold.
  if (exact || !isBlank(cell) || own.reverse) return own == attributes;
  return own.bg == attributes.bg && !attributes.reverse;
}

TerminalWriter::Attributes TerminalWriter::attributesFor(const TerminalCell& cell,
                                                         bool exact) const {
  const Attributes own = attributesOf(cell);
  // After a reset the foreground is the terminal's own, which no cell has.
  if (!attributesKnown_ || (strings_.colours > 0 && attributes_.fg < 0)) return own;
  Attributes kept = attributes_;
  kept.bg = own.bg;
  kept.reverse = false;
  if (!showsIn(cell, kept, exact)) return own;
  return attributeBytes(kept).size() < attributeBytes(own).size() ? kept : own;
}

std::string TerminalWriter::attributeBytes(const Attributes& wanted) const {
  if (attributesKnown_ && wanted == attributes_) return {};
  std::string bytes;
  Attributes from = attributes_;
  // Bold and reverse have no portable way off but the reset of all.
  if (!attributesKnown_ || (from.bold && !wanted.bold) || (from.reverse && !wanted.reverse)) {
    bytes += strings_.reset;
    from = Attributes{};
  }
  if (wanted.bold && !from.bold) appendAttribute(bytes, strings_.bold);
  if (wanted.reverse && !from.reverse) appendAttribute(bytes, strings_.reverse);
  if (wanted.fg != from.fg && strings_.foreground)
    appendAttribute(bytes, strings_.foreground(wanted.fg));
  if (wanted.bg != from.bg && strings_.background)
    appendAttribute(bytes, strings_.background(wanted.bg));
  return bytes;
}

void TerminalWriter::setAttributes(const Attributes& wanted, std::string& out) {
  out += attributeBytes(wanted);
  attributes_ = wanted;
  attributesKnown_ = true;
}

std::string TerminalWriter::movement(int row, int column, bool toWrite) const {
  if (cursorKnown_ && row == row_ && column == column_ && (toWrite || !wrapPending_)) return {};
  std::string best = strings_.cursorAddress(row, column);
  if (!cursorKnown_ || wrapPending_) return best;
  // The shortest way along a row from column `from` to `column`, or none.
  const auto along = [&](int from) -> std::optional<std::string> {
    if (from == column) return std::string();
    std::optional<std::string> shortest;
    const auto consider = [&shortest](std::string candidate) {
      if (!shortest || candidate.size() < shortest->size()) shortest = std::move(candidate);
    };
    if (column == 0) consider("\r");
    if (strings_.columnAddress) consider(strings_.columnAddress(column));
    if (column > from && strings_.cursorRight) consider(strings_.cursorRight(column - from));
    if (column == from + 1 && !strings_.cursorRightOne.empty()) consider(strings_.cursorRightOne);
    if (column < from && !strings_.cursorLeftOne.empty() && from - column <= 4) {
      std::string left;
      for (int step = column; step < from; ++step) left += strings_.cursorLeftOne;
      consider(std::move(left));
    }
    return shortest;
  };
  const auto consider = [&best](const std::string& prefix, std::optional<std::string> rest) {
    if (rest && prefix.size() + rest->size() < best.size()) best = prefix + *rest;
  };
  if (row == row_) {
    consider({}, along(column_));
  } else {
    if (strings_.rowAddress) consider(strings_.rowAddress(row), along(column_));
    // Down a few rows to their start: a carriage return first, so that it does
    // not matter whether the terminal's line feed returns the carriage too.
    if (row > row_ && !strings_.cursorDown.empty()) {
      std::string down = column_ == 0 ? "" : "\r";
      for (int step = row_; step < row && down.size() < best.size(); ++step)
        down += strings_.cursorDown;
      consider(down, along(0));
      if (strings_.cursorDownKeepsColumn) {
        std::string straight;
        for (int step = row_; step < row && straight.size() < best.size(); ++step)
          straight += strings_.cursorDown;
        consider(straight, along(column_));
      }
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

void TerminalWriter::writeCell(const TerminalCell* wanted, TerminalCell* showing, int row,
                               int column, const Attributes& attributes, CellPlace cursor,
                               int terminalRows, int terminalColumns, std::string& out) {
  const bool lastColumn = column == terminalColumns - 1;
  // A few cells that look the same in these attributes, just before (from
  // the cursor, or from the start of the row when the cursor gets there in a
  // byte or two), are cheaper to write again than a cursor movement over them.
  if (attributesKnown_ && attributes == attributes_) {
    const auto through = [&](int from) -> std::optional<std::size_t> {
      std::size_t bytes = 0;
      for (int between = from; between < column; ++between) {
        if (!showsIn(wanted[between], attributes_, row == cursor.row && between == cursor.column))
          return std::nullopt;
        bytes += wanted[between].glyph.size();
      }
      return bytes;
    };
    std::size_t shortest = movement(row, column, true).size();
    int from = -1;
    if (cursorKnown_ && row == row_ && column > column_) {
      const std::optional<std::size_t> bytes = through(column_);
      if (bytes && *bytes <= shortest) {
        shortest = *bytes;
        from = column_;
      }
    }
    if (row != row_ && column > 0) {
      const std::optional<std::size_t> bytes = through(0);
      if (bytes && movement(row, 0, true).size() + *bytes < shortest) from = 0;
    }
    if (from >= 0) {
      if (row != row_) moveTo(row, 0, out, true);
      for (int between = from; between < column; ++between) {
        out += wanted[between].glyph;
        showing[between] = written(wanted[between], attributes_);
      }
      column_ = column;
      wrapPending_ = false;
    }
  }
  moveTo(row, column, out, true);
  setAttributes(attributes, out);
  out += wanted[column].glyph;
  showing[column] = written(wanted[column], attributes);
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

void TerminalWriter::drawRow(const TerminalCell* wanted, TerminalCell* showing, int columns,
                             int row, bool shownKnown, bool deferring, int terminalRows,
                             int terminalColumns, CellPlace cursor, std::string& out) {
  const auto atCursor = [&](int column) { return row == cursor.row && column == cursor.column; };
  const auto needed = [&](int column) {
    return !shownKnown || !looksLike(wanted[column], showing[column], atCursor(column));
  };
  std::vector<int> later;
  for (int column = 0; column < columns; ++column) {
    if (!needed(column)) continue;
    if (column == terminalColumns - 1 && row == terminalRows - 1 && strings_.wrapsAtOnce) {
      showing[column] = wanted[column];
      continue;
    }
    const Attributes attributes = attributesFor(wanted[column], atCursor(column));
    if (deferring && attributesKnown_ && attributes != attributes_ && !isBlank(wanted[column])) {
      later.push_back(column);
      continue;
    }
    writeCell(wanted, showing, row, column, attributes, cursor, terminalRows, terminalColumns, out);
  }
  // The cells left for later, those of the attributes in force first, then
  // one kind of attributes after the other, each from left to right.
  while (!later.empty()) {
    Attributes group = attributesOf(wanted[later.front()]);
    for (const int column : later)
      if (attributesOf(wanted[column]) == attributes_) group = attributes_;
    std::vector<int> rest;
    for (const int column : later) {
      if (attributesOf(wanted[column]) == group) {
        writeCell(wanted, showing, row, column, group, cursor, terminalRows, terminalColumns, out);
      } else {
        rest.push_back(column);
      }
    }
    later.swap(rest);
  }
}

void TerminalWriter::draw(const CellGrid& frame, int top, CellGrid& shown, bool shownKnown,
                          int terminalRows, int terminalColumns, CellPlace cursor,
                          std::string& out) {
  std::vector<TerminalCell> before;
  std::string inOrder, regrouped;
  for (int row = 0; row < shown.rows(); ++row) {
    const TerminalCell* wanted = frame[top + row];
    TerminalCell* showing = shown[row];
    const int columns = shown.columns();
    // The row is written in column order, and again with the cells of other
    // attributes than those in force left for later (the dots of a chart's
    // line on its grid: one change of attributes for them all rather than two
    // each); the shorter goes to the terminal.
    const State start = state();
    before.assign(showing, showing + columns);
    inOrder.clear();
    drawRow(wanted, showing, columns, row, shownKnown, false, terminalRows, terminalColumns, cursor,
            inOrder);
    const State afterInOrder = state();
    std::vector<TerminalCell> rowInOrder(showing, showing + columns);
    setState(start);
    std::copy(before.begin(), before.end(), showing);
    regrouped.clear();
    drawRow(wanted, showing, columns, row, shownKnown, true, terminalRows, terminalColumns, cursor,
            regrouped);
    if (inOrder.size() <= regrouped.size()) {
      setState(afterInOrder);
      std::copy(rowInOrder.begin(), rowInOrder.end(), showing);
      out += inOrder;
    } else {
      out += regrouped;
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
