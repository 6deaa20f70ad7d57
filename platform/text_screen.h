#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Rows 1 to 24 scroll; row 25 is outside the text area.
inline constexpr int kTextAreaRows = 24;

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// The 80 x 25 text screen of the machine: cells, cursor and current colours.
// Rows and columns are numbered from 1, as the programs address them.
class TextScreen {
 public:
  TextScreen() { clear(); }

  const Cell& at(int row, int column) const { return cells_[row - 1][column - 1]; }
  Cell& at(int row, int column) { return cells_[row - 1][column - 1]; }

  int row() const { return row_; }
  int column() const { return column_; }
  void setCursor(int row, int column) {
    row_ = row;
    column_ = column;
  }
  std::uint8_t fg() const { return fg_; }
  std::uint8_t bg() const { return bg_; }
  void setColours(int fg, int bg) {
    fg_ = static_cast<std::uint8_t>(fg & 15);
    bg_ = static_cast<std::uint8_t>(bg & 7);
  }

  // Blanks the text area in the current background and homes the cursor.
  void clear();
  // Writes one character at the cursor in the current colours and moves right;
  // past column 80 the cursor wraps with a line break.
  void put(unsigned char ch);
  // Writes the characters one after another as put does, a row's run at a time.
  void write(std::string_view text);
  // Column 1 of the next row; on row 24 the text area scrolls up instead.
  void lineBreak();
  void scrollTextArea();
  // How often the text area has scrolled, so that a line editor can follow its text up.
  long scrolls() const { return scrolls_; }

  // The characters of one row as text (for tests and transcripts).
  std::string rowText(int row) const;

 private:
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  long scrolls_ = 0;
};

}  // namespace platform
