#pragma once

#include <functional>
#include <string>

#include "platform/cells_renderer.h"

namespace platform {

// The terminal's own control strings (from terminfo), already filled in with
// their arguments by the functions. An empty function or string is one the
// terminal does not have; only cursorAddress is required.
struct TerminalStrings {
  std::function<std::string(int row, int column)> cursorAddress;
  std::function<std::string(int column)> columnAddress;
  std::function<std::string(int row)> rowAddress;
  std::function<std::string(int cells)> cursorRight;
  // One cell right (cuf1) and left (cub1), shorter than cursorRight(1) on most terminals.
  std::string cursorRightOne;
  std::string cursorLeftOne;
  // One row down (cud1). Where it is a line feed, the tty may send a carriage
  // return with it (onlcr), so that it keeps the column only when told.
  std::string cursorDown;
  bool cursorDownKeepsColumn = false;
  std::function<std::string(short colour)> foreground;
  std::function<std::string(short colour)> background;
  std::string reset;
  std::string bold;
  std::string reverse;
  std::string clear;
  // Colours of the terminal, 0 when it shows none (or has no way to set them).
  int colours = 0;
  // A character written in the last column takes the cursor to the next row
  // (am), and does so at once rather than with the next character (am without
  // xenl), so that the bottom-right cell cannot be written without scrolling.
  bool autoMargins = false;
  bool wrapsAtOnce = false;
};

// Brings a terminal from the cells it shows to a new frame with as few bytes
// as the terminal allows: only the cells that look different, an attribute
// only where it changes, the shortest cursor movement. A blank shows only its
// background, so that a blank is written in whatever foreground costs least
// and a blank of another foreground is left as it is, except under the
// cursor, which some terminals draw in the foreground of its cell. A row's
// cells of other attributes may follow the rest of it, when that is shorter
// than changing the attributes there and back for each. It keeps
// what it last sent (the cursor and the attributes) until told to forget it,
// when something else wrote to the terminal.
class TerminalWriter {
 public:
  explicit TerminalWriter(TerminalStrings strings) : strings_(std::move(strings)) {}

  // Appends to `out` what makes a terminal of terminalRows x terminalColumns
  // show rows [top, top + shown.rows()) of `frame` in its rows from 0 and puts
  // the cursor at `cursor` (a terminal cell); `shown` is what it shows, and
  // becomes what it then shows: the frame, but for the foreground of blanks
  // away from the cursor. Without `shownKnown` every cell is written. `frame`
  // has the columns of `shown`.
  void draw(const CellGrid& frame, int top, CellGrid& shown, bool shownKnown, int terminalRows,
            int terminalColumns, CellPlace cursor, std::string& out);
  // Appends the terminal's clear, with the attributes reset first, so that it
  // leaves cells of the terminal's own colours.
  void clear(std::string& out);
  // Appends the attributes' reset and the move to (row, column): the state
  // curses believes the terminal to be in when it writes again.
  void handOver(int row, int column, std::string& out);
  // Something else wrote to the terminal: its cursor and attributes are unknown.
  void forget() {
    cursorKnown_ = false;
    wrapPending_ = false;
    attributesKnown_ = false;
  }

 private:
  struct Attributes {
    short fg = -1;
    short bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Attributes&) const = default;
  };
  Attributes attributesOf(const TerminalCell& cell) const;
  // The cell as the terminal shows it after it was written with `attributes`.
  TerminalCell written(const TerminalCell& cell, const Attributes& attributes) const;
  // Whether the terminal showing `showing` shows `wanted`; `exact` also for
  // the foreground of a blank.
  bool looksLike(const TerminalCell& wanted, const TerminalCell& showing, bool exact) const;
  // Whether `cell` written in `attributes` looks as it should.
  bool showsIn(const TerminalCell& cell, const Attributes& attributes, bool exact) const;
  // The attributes to write `cell` with: its own, or for a blank (unless
  // `exact`) the current ones with its background, when that costs fewer bytes.
  Attributes attributesFor(const TerminalCell& cell, bool exact) const;
  // The bytes that change the attributes sent last to `wanted`.
  std::string attributeBytes(const Attributes& wanted) const;
  void setAttributes(const Attributes& wanted, std::string& out);
  // The bytes that take the cursor to (row, column), to write a character
  // there (`toWrite`) or to stand there.
  std::string movement(int row, int column, bool toWrite) const;
  void moveTo(int row, int column, std::string& out, bool toWrite);
  // Writes `wanted[column]` of terminal row `row` in `attributes`.
  void writeCell(const TerminalCell* wanted, TerminalCell* showing, int row, int column,
                 const Attributes& attributes, CellPlace cursor, int terminalRows,
                 int terminalColumns, std::string& out);
  // Writes the cells of a row that look different; `deferring` leaves those
  // of attributes other than the ones in force (but blanks) for after the rest.
  void drawRow(const TerminalCell* wanted, TerminalCell* showing, int columns, int row,
               bool shownKnown, bool deferring, int terminalRows, int terminalColumns,
               CellPlace cursor, std::string& out);
  // What the writer knows of the terminal: the cursor and the attributes.
  struct State {
    bool cursorKnown;
    bool wrapPending;
    int row;
    int column;
    bool attributesKnown;
    Attributes attributes;
  };
  State state() const {
    return {cursorKnown_, wrapPending_, row_, column_, attributesKnown_, attributes_};
  }
  void setState(const State& state) {
    cursorKnown_ = state.cursorKnown;
    wrapPending_ = state.wrapPending;
    row_ = state.row;
    column_ = state.column;
    attributesKnown_ = state.attributesKnown;
    attributes_ = state.attributes;
  }

  TerminalStrings strings_;
  bool cursorKnown_ = false;
  // The cursor stands past the last column, so that (row_, column_) is where
  // the next character goes but no place to move from.
  bool wrapPending_ = false;
  int row_ = 0;
  int column_ = 0;
  bool attributesKnown_ = false;
  Attributes attributes_;
};

// The curses colour of a PC colour, and bold for the bright half on a terminal
// of fewer than 16 colours.
struct CursesColour {
  short colour;
  bool bold;
  bool operator==(const CursesColour&) const = default;
};
// Foreground 0..15 on a terminal of `colours` colours.
CursesColour cursesForeground(int pcColour, int colours);
// Background 0..7.
short cursesBackground(int pcColour);

}  // namespace platform
