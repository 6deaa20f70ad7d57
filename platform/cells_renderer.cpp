#include "platform/cells_renderer.h"

#include "platform/charset.h"

namespace platform {
namespace {

constexpr int kDotColumns = 2;
constexpr int kDotRows = 4;
constexpr char32_t kBrailleBlank = 0x2800;

// Bit of the braille pattern for dot (column, row), in Unicode's dot numbering.
constexpr std::uint8_t kBrailleBit[kDotRows][kDotColumns] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The dot row of pixel row y within a cell: 3.5 pixels a dot, so rows 0-3, 4-6,
// 7-10 and 11-13.
constexpr int dotRow(int y) { return (2 * y) / 7; }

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

void renderCells(const GraphicsScreen& graphics, const TextScreen& graphicsText, bool utf8,
                 CellGrid& out) {
  const GraphicsScreen::Pixels& pixels = graphics.pixels();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      TerminalCell& target = out[row - 1][column - 1];
      const Cell& text = graphicsText.at(row, column);
      if (text.ch != ' ' && text.ch != 0) {
        target.glyph = glyphText(text.ch, utf8);
        target.fg = text.fg;
        target.bg = text.bg;
        continue;
      }
      std::uint8_t pattern = 0;
      std::array<int, 16> votes{};
      const int left = (column - 1) * kCellWidth;
      const int top = (row - 1) * kCellHeight;
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t* line = &pixels[(top + y) * kGraphicsWidth + left];
        for (int x = 0; x < kCellWidth; ++x) {
          const std::uint8_t colour = line[x] & 15;
          if (colour == 0) continue;
          ++votes[colour];
          pattern |= kBrailleBit[dotRow(y)][x / (kCellWidth / kDotColumns)];
        }
      }
      int fg = 7;
      for (int colour = 1, best = 0; colour < 16; ++colour) {
        if (votes[colour] > best) {
          best = votes[colour];
          fg = colour;
        }
      }
      target.fg = static_cast<std::uint8_t>(fg);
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
}

}  // namespace platform
