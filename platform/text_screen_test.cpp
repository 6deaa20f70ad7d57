/*
 * Checks the cursor and the cells after scrolling, wrapping and clearing, with a marker character
 * in row 25 to show that it stays put.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void print(TextScreen& screen, std::string_view text) {
  for (char ch : text) screen.put(static_cast<unsigned char>(ch));
}

TEST(TextScreen, LineBreakOnRow24ScrollsOnlyTheTextArea) {
  TextScreen screen;
  screen.at(25, 1).ch = 'Z';
  screen.setCursor(1, 1);
  print(screen, "top");
  screen.setCursor(24, 1);
  print(screen, "bottom");
  screen.lineBreak();
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(1, screen.column());
  EXPECT_EQ('b', screen.at(23, 1).ch);
  EXPECT_EQ(' ', screen.at(24, 1).ch);
  EXPECT_EQ('Z', screen.at(25, 1).ch);
  // "top" stood on row 1, so the scroll pushed it off the screen.
  EXPECT_NE('t', screen.at(1, 1).ch);
}

TEST(TextScreen, PrintingPastColumn80WrapsOnlyWhenTheNextCharacterComes) {
  TextScreen screen;
  screen.setCursor(3, 79);
  print(screen, "ab");
  EXPECT_EQ(3, screen.row());
  // Column 81 means that a wrap is pending; the row has not changed yet.
  EXPECT_EQ(81, screen.column());
  print(screen, "c");
  EXPECT_EQ('c', screen.at(4, 1).ch);
}

TEST(TextScreen, ClearUsesTheBackgroundAndKeepsRow25) {
  TextScreen screen;
  screen.at(25, 5).ch = 'x';
  screen.setColours(15, 7);
  screen.setCursor(5, 5);
  screen.clear();
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
  // Row 24, column 80 is the last cell that clear() reaches.
  EXPECT_EQ(7, screen.at(24, 80).bg);
  EXPECT_EQ('x', screen.at(25, 5).ch);
}

}  // namespace
}  // namespace platform
