#include "platform/cells_renderer.h"

#include <algorithm>
#include <array>

#include "platform/charset.h"
#include "platform/picture.h"

namespace platform {
namespace {

constexpr int kDotColumns = 2;
constexpr int kDotRows = 4;
constexpr char32_t kBrailleBlank = 0x2800;

// Bit of the braille pattern for dot (column, row), in Unicode's dot numbering.
constexpr std::uint8_t kBrailleBit[kDotRows][kDotColumns] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

bool holdsText(const Cell& cell) { return cell.ch != ' ' && cell.ch != 0; }

// A screen pixel that a cell shows, and the dot (row or column) it lights.
struct Sample {
  int pixel;
  int dot;
};

// The samples of each cell along an axis of `cells` cells with `perCell` dots
// each: every screen pixel belongs to the dot that its position falls in, so
// at 80 x 25 a dot is 4 x 3.5 pixels (pixel rows 0-3, 4-6, 7-10 and 11-13 of
// a text row); where there are more dots than pixels, a dot shows the pixel
// nearest. Cell k's samples are [starts[k], starts[k + 1]).
struct Samples {
  std::vector<Sample> samples;
  std::vector<std::size_t> starts;
};
Samples samplesOf(int pixels, int cells, int perCell) {
  Samples result;
  const long long dots = static_cast<long long>(cells) * perCell;
  for (int cell = 0; cell < cells; ++cell) {
    result.starts.push_back(result.samples.size());
    for (int dot = 0; dot < perCell; ++dot) {
      const long long d = static_cast<long long>(cell) * perCell + dot;
      int first = static_cast<int>((d * pixels + dots - 1) / dots);
      int last = static_cast<int>(((d + 1) * pixels + dots - 1) / dots);
      if (last <= first) {
        first = static_cast<int>(d * pixels / dots);
        last = first + 1;
      }
      for (int p = first; p < last; ++p) result.samples.push_back({p, dot});
    }
  }
  result.starts.push_back(result.samples.size());
  return result;
}

// A plain character that looks like the lit dots: a line along a dot row, a
// line down a dot column, both, a speck or a blot.
char plainGlyph(std::uint8_t pattern) {
  if (pattern == 0) return ' ';
  bool horizontal = false;
  for (int row = 0; row < kDotRows; ++row) {
    horizontal = horizontal || ((pattern & kBrailleBit[row][0]) && (pattern & kBrailleBit[row][1]));
  }
  bool vertical = false;
  for (int column = 0; column < kDotColumns; ++column) {
    int lit = 0;
    for (int row = 0; row < kDotRows; ++row) lit += (pattern & kBrailleBit[row][column]) ? 1 : 0;
    vertical = vertical || lit >= 3;
  }
  if (horizontal && vertical) return '+';
  if (horizontal) return '-';
  if (vertical) return '|';
  int count = 0;
  for (std::uint8_t bits = pattern; bits != 0; bits &= bits - 1) ++count;
  return count <= 2 ? '.' : '*';
}

}  // namespace

std::string glyphText(unsigned char ch, bool utf8) {
  if (ch >= 0x20 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  if (ch == 0) return " ";
  return utf8 ? platform::utf8(cp437ToUnicode(ch)) : std::string("?");
}

void renderText(const TextScreen& text, bool utf8, CellGrid& out) {
  if (out.rows() != kRows || out.columns() != kColumns) out.resize(kRows, kColumns);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = text.at(row, column);
      TerminalCell& target = out[row - 1][column - 1];
      target.glyph = glyphText(cell.ch, utf8);
      target.fg = cell.fg;
      target.bg = cell.bg;
    }
  }
}

namespace {

// The colour of a cell's dots: the most important of the colours among them, of two
// equally important the one with more dots; white for a cell without any.
std::uint8_t cellColour(const std::array<int, 16>& counts) {
  int fg = 7;
  for (int colour = 1, best = -1, bestCount = 0; colour < 16; ++colour) {
    if (counts[colour] == 0) continue;
    const int importance = colourImportance(static_cast<std::uint8_t>(colour));
    if (importance > best || (importance == best && counts[colour] > bestCount)) {
      best = importance;
      bestCount = counts[colour];
      fg = colour;
    }
  }
  return static_cast<std::uint8_t>(fg);
}

}  // namespace

void renderCells(const GraphicsScreen& graphics, const TextScreen& graphicsText, bool utf8,
                 CellGrid& out) {
  if (out.rows() < kRows || out.columns() < kColumns) out.resize(kRows, kColumns);
  const int gridRows = out.rows();
  const int gridColumns = out.columns();
  std::array<std::array<bool, kColumns>, kRows> isText{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      isText[row - 1][column - 1] = holdsText(graphicsText.at(row, column));
    }
  }
  const Samples across = samplesOf(kGraphicsWidth, gridColumns, kDotColumns);
  const Samples down = samplesOf(kGraphicsHeight, gridRows, kDotRows);
  const GraphicsScreen::Pixels& pixels = graphics.pixels();
  for (int row = 0; row < gridRows; ++row) {
    for (int column = 0; column < gridColumns; ++column) {
      std::uint8_t pattern = 0;
      std::array<int, 16> counts{};
      for (std::size_t i = down.starts[row]; i < down.starts[row + 1]; ++i) {
        const Sample y = down.samples[i];
        const std::array<bool, kColumns>& textRow = isText[y.pixel / kCellHeight];
        const std::uint8_t* line = &pixels[y.pixel * kGraphicsWidth];
        for (std::size_t j = across.starts[column]; j < across.starts[column + 1]; ++j) {
          const Sample x = across.samples[j];
          const std::uint8_t colour = line[x.pixel] & 15;
          if (colour == 0 || textRow[x.pixel / kCellWidth]) continue;
          ++counts[colour];
          pattern |= kBrailleBit[y.dot][x.dot];
        }
      }
      TerminalCell& target = out[row][column];
      target.fg = cellColour(counts);
      target.bg = 0;
      if (pattern == 0) {
        target.glyph.assign(1, ' ');
      } else if (utf8) {
        target.glyph = platform::utf8(kBrailleBlank + pattern);
      } else {
        target.glyph.assign(1, plainGlyph(pattern));
      }
    }
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!isText[row - 1][column - 1]) continue;
      const Cell& text = graphicsText.at(row, column);
      const CellPlace place = textPlace(graphicsText, row, column, gridRows, gridColumns);
      TerminalCell& target = out[place.row][place.column];
      target.glyph = glyphText(text.ch, utf8);
      target.fg = text.fg;
      target.bg = text.bg;
    }
  }
}

CellPlace textPlace(const TextScreen& graphicsText, int row, int column, int gridRows,
                    int gridColumns) {
  auto lit = [&](int c) { return holdsText(graphicsText.at(row, c)); };
  int start = column;
  for (;;) {
    if (start > 1 && lit(start - 1)) {
      --start;
    } else if (start > 2 && lit(start - 2)) {
      start -= 2;
    } else {
      break;
    }
  }
  // The row whose middle lies at the height of the text row's middle.
  const int placeRow = (2 * (row - 1) + 1) * gridRows / (2 * kRows);
  const int placeColumn = (start - 1) * gridColumns / kColumns + (column - start);
  return {std::min(placeRow, gridRows - 1), std::min(placeColumn, gridColumns - 1)};
}

void CellGrid::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), TerminalCell{});
}

}  // namespace platform
