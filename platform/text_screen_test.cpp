/*
 * Checks cursor movement, wrapping, scrolling and clearing on a text screen, and that the fast
 * write matches put. The first tests print through put and look at single cells; the last runs
 * both ways of writing on two screens prepared alike and compares them cell by cell.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
  // The scroll pushed "top" off the screen, and the blank row 2 took its place.
  EXPECT_NE('t', screen.at(1, 1).ch);
}

TEST(TextScreen, PrintingPastColumn80WrapsOnlyWhenTheNextCharacterComes) {
  TextScreen screen;
  screen.setCursor(3, 79);
  print(screen, "ab");
  EXPECT_EQ(3, screen.row());
  // Column 81 marks a full row whose line break is still due.
  EXPECT_EQ(81, screen.column());
  print(screen, "c");
  EXPECT_EQ('c', screen.at(4, 1).ch);
}

TEST(TextScreen, ClearUsesTheBackgroundAndKeepsRow25) {
  TextScreen screen;
  screen.at(25, 5).ch = 'x';
  screen.setColours(15, 7);
  screen.setCursor(5, 5);
  screen.at(12, 40).ch = 'y';
  screen.clear();
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
  for (int row = 1; row <= kTextAreaRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // The blanks take the current foreground as well as the background.
      ASSERT_EQ((Cell{' ', 15, 7}), screen.at(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ('x', screen.at(25, 5).ch);
}

// write is put character by character: the same cells, cursor and scrolls,
// across the wrap past column 80, the scroll on row 24 and row 25.
TEST(TextScreen, WriteLeavesWhatPutByPutLeaves) {
  const std::string longText(200, 'w');
  const struct {
    int row;
    int column;
    std::string_view text;
  } cases[] = {
      {1, 1, "DAYS (starting with N=1)="},
      {3, 79, "abc"},
      {3, 81, "x"},
      {23, 60, longText},
      {24, 1, longText},
      {25, 70, "row twenty-five and on"},
      {5, 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    TextScreen byPut;
    TextScreen byWrite;
    for (TextScreen* screen : {&byPut, &byWrite}) {
      screen->setColours(14, 1);
      // A different letter at the start of each row shows whether the rows scrolled by the right
      // number.
      for (int row = 1; row <= kRows; ++row) screen->at(row, 1).ch = static_cast<unsigned char>('A' + row);
      screen->setCursor(c.row, c.column);
    }
    print(byPut, c.text);
    // For example, 200 characters from row 23, column 60 fill 21 cells, then 80, then 80 and 19
    // after a scroll each: two scrolls, with the cursor at row 24, column 20.
    byWrite.write(c.text);
    EXPECT_EQ(byPut.row(), byWrite.row());
    EXPECT_EQ(byPut.column(), byWrite.column());
    EXPECT_EQ(byPut.scrolls(), byWrite.scrolls());
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        ASSERT_EQ(byPut.at(row, column), byWrite.at(row, column)) << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace platform
