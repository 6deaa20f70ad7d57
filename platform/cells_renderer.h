#pragma once

#include <array>
#include <cstdint>
#include <string>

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

using CellGrid = std::array<std::array<TerminalCell, kColumns>, kRows>;

// How a byte of the PC character set shows on the terminal: itself when it is
// printable ASCII, otherwise its Unicode form in a UTF-8 locale and '?' in any
// other.
std::string glyphText(unsigned char ch, bool utf8);

// The text screen as terminal cells.
void renderText(const TextScreen& text, bool utf8, CellGrid& out);

// The graphics screen as terminal cells, one per 8 x 14 pixel text cell. A
// cell where graphicsText holds a character other than a blank shows that
// character in its colours; any other cell shows its lit pixels (those not of
// colour 0) as 2 x 4 braille dots, each dot standing for 4 x 3.5 pixels, in the
// colour most of the lit pixels have. Without UTF-8 a plain character chosen
// from the dot pattern stands in: '-', '|', '+', '.' or '*'.
void renderCells(const GraphicsScreen& graphics, const TextScreen& graphicsText, bool utf8,
                 CellGrid& out);

}  // namespace platform
