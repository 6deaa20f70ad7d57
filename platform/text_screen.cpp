/*
 * Keeps a grid of coloured character cells and a cursor that prints through it. put and write
 * first call lineBreak when the cursor stands past the last column, and lineBreak scrolls when
 * there is no text row left below. Clearing and scrolling leave the row under the text area alone.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

void TextScreen::clear() {
  // One blank row, copied to the others: the programs clear the screen at every page.
  for (int c = 1; c <= kColumns; ++c) at(1, c) = Cell{' ', fg_, bg_};
  for (int r = 2; r <= kTextAreaRows; ++r) cells_[r - 1] = cells_[0];
  row_ = 1;
  column_ = 1;
}

void TextScreen::put(unsigned char ch) {
  if (column_ > kColumns) lineBreak();
  at(row_, column_) = Cell{ch, fg_, bg_};
  ++column_;
}

void TextScreen::write(std::string_view text) {
  while (!text.empty()) {
    if (column_ > kColumns) lineBreak();
    // At least 1, since the column is at most 80 here, so the loop always advances.
    const std::size_t run = std::min(text.size(), static_cast<std::size_t>(kColumns - column_ + 1));
    Cell* cell = &at(row_, column_);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 3) {
      // Four cells in two stores, their colours laid out once: a run's label is written again
      // every day.
      const std::uint64_t fg = fg_;
      const std::uint64_t bg = bg_;
      const std::uint64_t lowColours = fg << 8 | bg << 16 | fg << 32 | bg << 40 | fg << 56;
      const auto highColours = static_cast<std::uint32_t>(bg | fg << 16 | bg << 24);
      auto* bytes = reinterpret_cast<unsigned char*>(cell);
      for (; i + 4 <= run; i += 4) {
        const auto ch = [&](std::size_t k) {
          return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i + k]));
        };
        // A cell lies in memory as ch, fg, bg. The low eight bytes hold cells 0 and 1 and the ch
        // and fg of cell 2; the high four hold the bg of cell 2 and all of cell 3.
        const std::uint64_t low = lowColours | ch(0) | ch(1) << 24 | ch(2) << 48;
        const auto high = static_cast<std::uint32_t>(highColours | ch(3) << 8);
        std::memcpy(bytes + 3 * i, &low, sizeof low);
        std::memcpy(bytes + 3 * i + sizeof low, &high, sizeof high);
      }
    }
    for (; i < run; ++i) cell[i] = Cell{static_cast<unsigned char>(text[i]), fg_, bg_};
    column_ += static_cast<int>(run);
    text.remove_prefix(run);
  }
}

void TextScreen::lineBreak() {
  column_ = 1;
  // Row 25 comes here too: text running off its end scrolls the text area and goes on in row 24.
  if (row_ >= kTextAreaRows) {
    scrollTextArea();
    row_ = kTextAreaRows;
  } else {
    ++row_;
  }
}

void TextScreen::scrollTextArea() {
  ++scrolls_;
  for (int r = 1; r < kTextAreaRows; ++r) cells_[r - 1] = cells_[r];
  for (int c = 1; c <= kColumns; ++c) at(kTextAreaRows, c) = Cell{' ', fg_, bg_};
}

std::string TextScreen::rowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(at(row, c).ch);
  return text;
}

}  // namespace platform
