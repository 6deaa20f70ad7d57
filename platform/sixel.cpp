#include "platform/sixel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/picture.h"

namespace platform {
namespace {

constexpr int kBandRows = 6;
constexpr char kEmptySixel = '?';
// Shorter runs are cheaper written out than as "!count".
constexpr int kShortestRun = 4;

void appendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A palette level 0..255 in the percent that sixel colours are given in.
int percent(std::uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

void appendPalette(std::string& out) {
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t rgb = kPcPalette[colour];
    out += '#';
    appendNumber(out, colour);
    out += ";2;";
    appendNumber(out, percent(rgb >> 16));
    out += ';';
    appendNumber(out, percent((rgb >> 8) & 0xFF));
    out += ';';
    appendNumber(out, percent(rgb & 0xFF));
  }
}

void appendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRun) {
    out += '!';
    appendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// One colour's row of a band; empty sixels at its end are left out.
void appendColourRow(std::string& out, const std::uint8_t* bits, int width) {
  int end = width;
  while (end > 0 && bits[end - 1] == 0) --end;
  for (int x = 0; x < end;) {
    int next = x + 1;
    while (next < end && bits[next] == bits[x]) ++next;
    appendRun(out, static_cast<char>(kEmptySixel + bits[x]), next - x);
    x = next;
  }
}

}  // namespace

void encodeSixel(const std::uint8_t* pixels, int width, int height, std::string& out) {
  if (width <= 0 || height <= 0) return;
  // Aspect 1:1 (9), pixels not painted keep their colour (1): each is painted.
  out += "\x1bP9;1;0q\"1;1;";
  appendNumber(out, width);
  out += ';';
  appendNumber(out, height);
  appendPalette(out);
  const std::size_t w = static_cast<std::size_t>(width);
  // The six bits of each column of a band, one row of them per colour.
  std::vector<std::uint8_t> bits(16 * w);
  for (int top = 0; top < height; top += kBandRows) {
    const int rows = std::min(kBandRows, height - top);
    std::array<int, 16> counts{};
    for (int row = 0; row < rows; ++row) {
      const std::uint8_t* line = pixels + (top + row) * w;
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << row);
      for (std::size_t x = 0; x < w; ++x) {
        const unsigned colour = line[x] & 15u;
        ++counts[colour];
        bits[colour * w + x] |= bit;
      }
    }
    // The band's commonest colour, the background mostly, is painted over
    // all of it in one run, and the others over it: a terminal keeps the
    // colour painted last, and the commonest colour costs no runs of its own.
    const int base =
        static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    out += '#';
    appendNumber(out, base);
    appendRun(out, static_cast<char>(kEmptySixel + (1 << rows) - 1), width);
    for (int colour = 0; colour < 16; ++colour) {
      std::uint8_t* row = &bits[colour * w];
      if (colour != base && counts[colour] > 0) {
        out += "$#";
        appendNumber(out, colour);
        appendColourRow(out, row, width);
      }
      if (counts[colour] > 0) std::fill(row, row + w, 0);
    }
    if (top + kBandRows < height) out += '-';
  }
  out += "\x1b\\";
}

SixelLayout sixelLayout(int columns, int rows, int cellWidth, int cellHeight, PictureSize largest) {
  if (columns <= 0 || rows <= 1 || cellWidth <= 0 || cellHeight <= 0) return {};
  int width = columns * cellWidth;
  int height = (rows - 1) * cellHeight;
  if (largest.width > 0 && largest.height > 0) {
    width = std::min(width, largest.width);
    height = std::min(height, largest.height);
  }
  SixelLayout layout;
  layout.size = fitPicture(width, height);
  const int pictureColumns = (layout.size.width + cellWidth - 1) / cellWidth;
  layout.column = std::max(0, (columns - pictureColumns) / 2);
  return layout;
}

}  // namespace platform
