#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/text_screen.h"

namespace platform {

// One character cell of a terminal: the glyph as UTF-8 (or a plain ASCII
// character) and PC colours, fg 0..15 and bg 0..7.
struct TerminalCell {
  std::string glyph = " ";
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const TerminalCell&) const = default;
};

// The cells of a terminal, rows by columns, indexed [row][column] from 0;
// 25 x 80 blank cells unless resized.
class CellGrid {
 public:
  CellGrid() : CellGrid(kRows, kColumns) {}
  CellGrid(int rows, int columns) { resize(rows, columns); }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Every cell blank again when the size changes.
  void resize(int rows, int columns);

  TerminalCell* operator[](int row) { return &cells_[static_cast<std::size_t>(row * columns_)]; }
  const TerminalCell* operator[](int row) const {
    return &cells_[static_cast<std::size_t>(row * columns_)];
  }
  bool operator==(const CellGrid&) const = default;

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<TerminalCell> cells_;
};

// How a byte of the PC character set shows on the terminal: itself when it is
// printable ASCII, otherwise its Unicode form in a UTF-8 locale and '?' in any
// other.
std::string glyphText(unsigned char ch, bool utf8);

// The text screen as terminal cells: `out` becomes 25 x 80.
void renderText(const TextScreen& text, bool utf8, CellGrid& out);

// The graphics screen in all the cells of `out`, at least 25 x 80 (a smaller
// grid becomes 25 x 80), so that a larger terminal shows more of its dots.
// Each cell shows the lit pixels (those not of colour 0) of its part of the
// screen as 2 x 4 braille dots in the colour of the most important of them
// (colourImportance: the price line before the predicted change, the
// oscillator and the grid), so that the price line stays visible in a dense
// chart. The characters that graphicsText holds (other than blanks) show as
// text at their places in the larger grid (textPlace), and their own pixels
// make no dots. Without UTF-8 a plain character chosen from the dot pattern
// stands in: '-', '|', '+', '.' or '*'.
void renderCells(const GraphicsScreen& graphics, const TextScreen& graphicsText, bool utf8,
                 CellGrid& out);

// Where text cell (row, column) of the graphics screen (from 1) shows in a grid
// of gridRows x gridColumns terminal cells (from 0): its row at the matching
// height, and a text of words with single blanks between them kept together,
// starting at the column that matches its first character.
struct CellPlace {
  int row;
  int column;
  bool operator==(const CellPlace&) const = default;
};
CellPlace textPlace(const TextScreen& graphicsText, int row, int column, int gridRows,
                    int gridColumns);

}  // namespace platform
