#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

// The strings of an ECMA-48 terminal such as xterm or tmux.
TerminalStrings ansiStrings(int colours) {
  TerminalStrings strings;
  strings.cursorAddress = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  strings.columnAddress = [](int column) { return "\x1b[" + std::to_string(column + 1) + "G"; };
  strings.rowAddress = [](int row) { return "\x1b[" + std::to_string(row + 1) + "d"; };
  strings.cursorRight = [](int cells) { return "\x1b[" + std::to_string(cells) + "C"; };
  strings.cursorDown = "\n";
  strings.cursorRightOne = "\x1b[C";
  strings.cursorLeftOne = "\b";
  strings.foreground = [](short colour) {
    return colour < 8 ? "\x1b[3" + std::to_string(colour) + "m"
                      : "\x1b[9" + std::to_string(colour - 8) + "m";
  };
  strings.background = [](short colour) { return "\x1b[4" + std::to_string(colour) + "m"; };
  strings.reset = "\x1b[m";
  strings.bold = "\x1b[1m";
  strings.reverse = "\x1b[7m";
  strings.clear = "\x1b[H\x1b[J";
  strings.colours = colours;
  strings.autoMargins = true;
  return strings;
}

// What a terminal shows in one cell: its character and the attributes it was written with.
struct ShownCell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const ShownCell&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ShownCell& cell) {
    return out << '"' << cell.glyph << "\" fg " << cell.fg << " bg " << cell.bg
               << (cell.bold ? " bold" : "") << (cell.reverse ? " reverse" : "");
  }
};

// A terminal that follows the strings above (with am and xenl, as xterm and
// tmux do) and fails the test on any byte it does not know.
class Terminal {
 public:
  Terminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
        pending_ = false;
        ++i;
      } else if (c == '\b') {
        ASSERT_GT(column_, 0) << "at " << i;
        --column_;
        pending_ = false;
        ++i;
      } else if (c == '\n') {
        // A line feed that returns the carriage too, as with the tty's onlcr.
        ASSERT_LT(row_ + 1, rows_) << "the terminal would scroll";
        ++row_;
        column_ = onlcr_ ? 0 : column_;
        pending_ = false;
        ++i;
      } else if (c == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ('[', bytes[i + 1]) << "at " << i;
        std::size_t end = i + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
          ++end;
        ASSERT_LT(end, bytes.size());
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else {
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "at " << i;
        std::size_t length = 1;
        while (i + length < bytes.size() && (bytes[i + length] & 0xC0) == 0x80) ++length;
        print(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const ShownCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  void setOnlcr(bool on) { onlcr_ = on; }

 private:
  std::vector<int> numbers(const std::string& text) {
    std::vector<int> result;
    std::size_t start = 0;
    for (;;) {
      const std::size_t semicolon = text.find(';', start);
      const std::string part = text.substr(start, semicolon - start);
      result.push_back(part.empty() ? 0 : std::stoi(part));
      if (semicolon == std::string::npos) return result;
      start = semicolon + 1;
    }
  }

  void control(const std::string& parameters, char final) {
    const std::vector<int> n = numbers(parameters);
    pending_ = final == 'm' && pending_;
    switch (final) {
      case 'H':
        row_ = std::max(n[0], 1) - 1;
        column_ = n.size() > 1 ? std::max(n[1], 1) - 1 : 0;
        break;
      case 'G':
        column_ = n[0] - 1;
        break;
      case 'd':
        row_ = n[0] - 1;
        break;
      case 'C':
        column_ = std::min(column_ + std::max(n[0], 1), columns_ - 1);
        break;
      case 'J':
        ASSERT_EQ(0, row_ * columns_ + column_);
        for (ShownCell& cell : cells_) cell = ShownCell{" ", -1, -1, false, false};
        break;
      case 'm':
        for (int p : n) {
          if (p == 0) {
            attributes_ = ShownCell{};
          } else if (p == 1) {
            attributes_.bold = true;
          } else if (p == 7) {
            attributes_.reverse = true;
          } else if (p >= 30 && p <= 37) {
            attributes_.fg = p - 30;
          } else if (p >= 90 && p <= 97) {
            attributes_.fg = p - 90 + 8;
          } else if (p >= 40 && p <= 47) {
            attributes_.bg = p - 40;
          } else {
            FAIL() << "unknown attribute " << p;
          }
        }
        break;
      default:
        FAIL() << "unknown control " << final;
    }
    ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_);
  }

  void print(const std::string& glyph) {
    if (pending_) {
      ASSERT_LT(row_ + 1, rows_) << "the terminal would scroll";
      ++row_;
      column_ = 0;
      pending_ = false;
    }
    ShownCell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
    cell = attributes_;
    cell.glyph = glyph;
    if (column_ + 1 < columns_) {
      ++column_;
    } else {
      pending_ = true;
    }
  }

  int rows_;
  int columns_;
  std::vector<ShownCell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_ = false;
  bool onlcr_ = false;
  ShownCell attributes_;
};

// The attributes a cell must be shown with, as the terminal driver decides them.
ShownCell expected(const TerminalCell& cell, int colours) {
  ShownCell shown;
  shown.glyph = cell.glyph;
  if (colours > 0) {
    const CursesColour fg = cursesForeground(cell.fg, colours);
    shown.fg = fg.colour;
    shown.bold = fg.bold;
    shown.bg = cursesBackground(cell.bg);
  } else {
    shown.bold = cell.fg >= 8;
    shown.reverse = cell.bg != 0;
  }
  return shown;
}

// A frame like the programs' screens: runs of text and blanks in a few colours.
CellGrid randomFrame(std::mt19937& random, int rows, int columns) {
  static const char* const glyphs[] = {" ", " ", " ", "A", "7", "\xE2\xA0\x89", "\xE2\xA3\xBF"};
  CellGrid frame(rows, columns);
  std::uniform_int_distribution<int> glyph(0, 6), fg(0, 15), bg(0, 7), run(1, 30), odds(0, 9);
  TerminalCell current;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (odds(random) == 0) {
        current.fg = static_cast<std::uint8_t>(fg(random));
        current.bg = static_cast<std::uint8_t>(odds(random) < 7 ? 0 : bg(random));
      }
      current.glyph = glyphs[glyph(random)];
      frame[row][column] = current;
    }
  }
  return frame;
}

// Frame after frame, each drawn over the one before, the terminal shows
// every cell with its attributes exactly (a blank's foreground, which does not
// show, only under the cursor) and the cursor where asked, in colour, on 8
// colours (bold for bright), and without colours (reverse); the writer knows
// what the terminal shows to the last attribute.
TEST(TerminalWriter, EveryFrameShowsCellForCell) {
  for (int colours : {256, 8, 0}) {
    std::mt19937 random(static_cast<unsigned>(colours + 1));
    constexpr int kRows = 25, kColumns = 80;
    Terminal terminal(kRows, kColumns);
    // A line feed keeps the column but where the tty adds a carriage return.
    TerminalStrings strings = ansiStrings(colours);
    strings.cursorDownKeepsColumn = colours != 8;
    TerminalWriter writer(strings);
    terminal.setOnlcr(colours == 8);
    CellGrid shown(kRows, kColumns);
    bool known = false;
    for (int step = 0; step < 40; ++step) {
      CellGrid frame = randomFrame(random, kRows, kColumns);
      // Some frames change only a little of the one before.
      if (step % 3 == 2) {
        frame = shown;
        frame[step % kRows][step] = TerminalCell{"x", 14, 1};
        frame[kRows - 1][kColumns - 1] = TerminalCell{"y", 2, 0};
      }
      const CellPlace cursor{(step * 7) % kRows, (step * 13) % kColumns};
      std::string bytes;
      writer.draw(frame, 0, shown, known, kRows, kColumns, cursor, bytes);
      known = true;
      terminal.feed(bytes);
      ASSERT_FALSE(HasFatalFailure()) << "colours " << colours << ", frame " << step;
      for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
          const ShownCell& got = terminal.at(row, column);
          ShownCell want = expected(frame[row][column], colours);
          if (want.glyph == " " && !want.reverse &&
              (row != cursor.row || column != cursor.column)) {
            want.fg = got.fg;
            want.bold = got.bold;
          }
          ASSERT_EQ(want, got) << "colours " << colours << ", frame " << step << ", cell " << row
                               << "," << column;
          ASSERT_EQ(expected(shown[row][column], colours), got)
              << "colours " << colours << ", frame " << step << ", cell " << row << "," << column;
        }
      }
      EXPECT_EQ(cursor.row, terminal.row());
      EXPECT_EQ(cursor.column, terminal.column());
    }
  }
}

// A terminal that forgot (something else wrote) or was cleared gets its
// attributes and cursor sent again in full.
TEST(TerminalWriter, AfterForgettingOrClearingNothingIsTakenForGranted) {
  TerminalWriter writer(ansiStrings(16));
  CellGrid shown(2, 4);
  CellGrid frame(2, 4);
  frame[0][1] = TerminalCell{"a", 7, 0};
  std::string bytes;
  writer.draw(frame, 0, shown, false, 2, 4, {1, 0}, bytes);
  // The second row follows the first as the terminal wraps.
  EXPECT_EQ("\x1b[1;1H\x1b[m\x1b[37;40m a      \x1b[2;1H", bytes);
  bytes.clear();
  writer.forget();
  frame[0][2] = TerminalCell{"b", 7, 0};
  writer.draw(frame, 0, shown, true, 2, 4, {1, 0}, bytes);
  EXPECT_EQ("\x1b[1;3H\x1b[m\x1b[37;40mb\r\n", bytes);
  bytes.clear();
  writer.clear(bytes);
  EXPECT_EQ("\x1b[m\x1b[H\x1b[J", bytes);
  bytes.clear();
  writer.handOver(0, 3, bytes);
  EXPECT_EQ("\x1b[m\x1b[1;4H", bytes);
}

// An attribute goes to the terminal only where it changes: a row of one
// background with the foreground changing sends the background once; an
// unchanged frame sends only the cursor's movement; a single changed cell is
// reached by the shortest movement.
TEST(TerminalWriter, SendsOnlyWhatChanges) {
  TerminalWriter writer(ansiStrings(16));
  CellGrid shown(3, 80);
  CellGrid frame(3, 80);
  for (int column = 0; column < 80; ++column) {
    frame[1][column] = TerminalCell{"x", static_cast<std::uint8_t>(column % 2 ? 15 : 7), 0};
    frame[2][column].fg = 15;
  }
  std::string bytes;
  writer.draw(frame, 0, shown, false, 3, 80, {0, 0}, bytes);
  std::size_t backgrounds = 0;
  for (std::size_t at = bytes.find("40m"); at != std::string::npos; at = bytes.find("40m", at + 1))
    ++backgrounds;
  EXPECT_EQ(1u, backgrounds) << bytes;

  bytes.clear();
  writer.draw(frame, 0, shown, true, 3, 80, {2, 5}, bytes);
  EXPECT_EQ("\x1b[3;6H", bytes);

  struct Case {
    CellPlace cell;
    CellPlace cursor;
    const char* bytes;
  } cases[] = {
      // From the cursor at 3,6: the same row by its column.
      {{2, 40},
       {2, 41},
       "\x1b[41G"
       "A"},
      // Three unchanged cells of the same attributes are written again rather than skipped.
      {{2, 44}, {2, 45}, "   A"},
      // The row above by its row, the same row back by its column.
      {{1, 45},
       {1, 46},
       "\x1b[2d"
       "A"},
      {{1, 41},
       {1, 42},
       "\x1b[42G"
       "A"},
      {{0, 0},
       {0, 1},
       "\x1b[1d\r"
       "\x1b[37m"
       "A"},
      // Down to a row's start by carriage return and line feeds.
      {{2, 0},
       {2, 1},
       "\r\n\n"
       "\x1b[97m"
       "A"},
      // Over a cell of other attributes by one step right.
      {{1, 3},
       {1, 4},
       "\x1b[2;4H"
       "A"},
      {{1, 5},
       {1, 6},
       "\x1b[C"
       "A"},
  };
  for (const Case& c : cases) {
    frame[c.cell.row][c.cell.column].glyph = "A";
    bytes.clear();
    writer.draw(frame, 0, shown, true, 3, 80, c.cursor, bytes);
    EXPECT_EQ(c.bytes, bytes) << c.cell.row << "," << c.cell.column;
  }
}

// A blank shows only its background: it is written in the foreground in
// force, and one of another foreground is left as it is, but under the
// cursor, where a terminal may show its foreground.
TEST(TerminalWriter, ABlankShowsOnlyItsBackground) {
  TerminalWriter writer(ansiStrings(16));
  CellGrid shown(2, 8);
  CellGrid frame(2, 8);
  frame[0][0].glyph = "a";
  frame[0][2] = TerminalCell{"b", 15, 0};
  std::string bytes;
  writer.draw(frame, 0, shown, false, 2, 8, {1, 0}, bytes);
  EXPECT_EQ("\x1b[1;1H\x1b[m\x1b[37;40ma \x1b[97mb     \x1b[37m        \x1b[2;1H", bytes);

  struct Case {
    CellPlace cell;
    TerminalCell now;
    CellPlace cursor;
    const char* bytes;
  } cases[] = {
      // Bright white, a blank shows as it did.
      {{0, 1}, {" ", 15, 0}, {1, 0}, ""},
      // Under the cursor it shows its foreground: grey, as wanted, not the bright white it has.
      {{0, 4}, {" ", 7, 0}, {0, 4}, "\x1b[1;5H \b"},
      // Another background is written, in the foreground in force.
      {{1, 3}, {" ", 7, 1}, {0, 4}, "\x1b[2d\b\x1b[44m \x1b[1d"},
  };
  for (const Case& c : cases) {
    frame[c.cell.row][c.cell.column] = c.now;
    bytes.clear();
    writer.draw(frame, 0, shown, true, 2, 8, c.cursor, bytes);
    EXPECT_EQ(c.bytes, bytes) << c.cell.row << "," << c.cell.column;
  }
}

// Single cells of another colour amid a row of one, as the dots of a chart's
// line on its grid, come after the rest of the row, in one change of colour
// rather than two each, when that is shorter; the row shows the same.
TEST(TerminalWriter, ARunOfOtherAttributesBetweenTwoOfOneComesAfterTheRow) {
  TerminalWriter writer(ansiStrings(16));
  constexpr int kColumns = 24;
  CellGrid shown(1, kColumns);
  CellGrid frame(1, kColumns);
  for (int column = 0; column < kColumns; ++column) {
    frame[0][column] = column % 5 == 4 ? TerminalCell{"X", 15, 0} : TerminalCell{"a", 7, 0};
  }
  Terminal terminal(1, kColumns);
  std::string bytes;
  writer.draw(frame, 0, shown, false, 1, kColumns, {0, 0}, bytes);
  terminal.feed(bytes);
  ASSERT_FALSE(HasFatalFailure());
  std::size_t brightWhite = 0;
  for (std::size_t at = bytes.find("97"); at != std::string::npos; at = bytes.find("97", at + 1))
    ++brightWhite;
  EXPECT_EQ(1u, brightWhite) << bytes;
  for (int column = 0; column < kColumns; ++column)
    EXPECT_EQ(expected(frame[0][column], 16), terminal.at(0, column)) << column;
  EXPECT_EQ(0, terminal.column());
}

// Straight down a line feed takes the cursor only where the tty leaves it as
// it is; elsewhere the tty may return the carriage with it.
TEST(TerminalWriter, ALineFeedGoesStraightDownOnlyWhereTheTtyKeepsTheColumn) {
  for (const bool keepsColumn : {true, false}) {
    TerminalStrings strings = ansiStrings(16);
    strings.cursorDownKeepsColumn = keepsColumn;
    TerminalWriter writer(strings);
    CellGrid shown(4, 10);
    CellGrid frame(4, 10);
    frame[0][5].glyph = "a";
    std::string bytes;
    writer.draw(frame, 0, shown, true, 4, 10, {0, 6}, bytes);
    EXPECT_EQ("\x1b[1;6H\x1b[m\x1b[37;40ma", bytes);
    frame[2][6].glyph = "b";
    bytes.clear();
    writer.draw(frame, 0, shown, true, 4, 10, {2, 7}, bytes);
    EXPECT_EQ(keepsColumn ? "\n\nb" : "\x1b[3db", bytes) << keepsColumn;
    // Near the start of the next row, from its start over the cells before.
    frame[3][1].glyph = "c";
    bytes.clear();
    writer.draw(frame, 0, shown, true, 4, 10, {3, 2}, bytes);
    EXPECT_EQ("\r\n c", bytes) << keepsColumn;
  }
}

// A terminal that wraps at once in its last column cannot take the
// bottom-right cell without scrolling: it is left out.
TEST(TerminalWriter, BottomRightCellOfATerminalThatWrapsAtOnce) {
  TerminalStrings strings = ansiStrings(16);
  strings.wrapsAtOnce = true;
  TerminalWriter writer(strings);
  CellGrid shown(2, 3);
  CellGrid frame(2, 3);
  frame[1][2].glyph = "z";
  frame[1][1].glyph = "y";
  std::string bytes;
  writer.draw(frame, 0, shown, true, 2, 3, {0, 0}, bytes);
  EXPECT_EQ("\x1b[2;2H\x1b[m\x1b[37;40my\x1b[1d\r", bytes);
}

}  // namespace
}  // namespace platform
