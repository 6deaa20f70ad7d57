/*
 * Prints into a grid of coloured cells, wrapping late: a full row leaves the cursor at column 81,
 * and the line break happens only when another character comes.
 */
#include "platform/text_screen.h"

namespace platform {

void TextScreen::clear() {
  for (int r = 1; r <= kTextAreaRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) at(r, c) = Cell{' ', fg_, bg_};
  }
  row_ = 1;
  column_ = 1;
}

void TextScreen::put(unsigned char ch) {
  if (column_ > kColumns) lineBreak();
  at(row_, column_) = Cell{ch, fg_, bg_};
  ++column_;
}

void TextScreen::lineBreak() {
  column_ = 1;
  if (row_ >= kTextAreaRows) {
    scrollTextArea();
    // A cursor that was on row 25 also ends up here, back inside the text area.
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
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(at(row, c).ch);
  return text;
}

}  // namespace platform
