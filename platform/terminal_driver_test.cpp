/*
 * Checks the mapping from PC colours to curses colours against tables, for terminals with 8, 16
 * and 256 colours.
 */
#include "platform/terminal_driver.h"

#include <gtest/gtest.h>

#include "platform/curses.h"

namespace platform {
namespace {

// Bright colours are where the terminals differ. PC 9 is expected as COLOR_BLUE + 8 without bold
// when there are 16 colours, but as COLOR_BLUE with bold when there are 8.
TEST(TerminalDriver, ColourMapping) {
  struct Case {
    int pc;
    CursesColour sixteen;
    CursesColour eight;
  } cases[] = {
      {0, {COLOR_BLACK, false}, {COLOR_BLACK, false}},
      {1, {COLOR_BLUE, false}, {COLOR_BLUE, false}},
      {2, {COLOR_GREEN, false}, {COLOR_GREEN, false}},
      {3, {COLOR_CYAN, false}, {COLOR_CYAN, false}},
      {4, {COLOR_RED, false}, {COLOR_RED, false}},
      {5, {COLOR_MAGENTA, false}, {COLOR_MAGENTA, false}},
      {6, {COLOR_YELLOW, false}, {COLOR_YELLOW, false}},
      {7, {COLOR_WHITE, false}, {COLOR_WHITE, false}},
      {8, {COLOR_BLACK + 8, false}, {COLOR_BLACK, true}},
      {9, {COLOR_BLUE + 8, false}, {COLOR_BLUE, true}},
      {10, {COLOR_GREEN + 8, false}, {COLOR_GREEN, true}},
      {12, {COLOR_RED + 8, false}, {COLOR_RED, true}},
      {14, {COLOR_YELLOW + 8, false}, {COLOR_YELLOW, true}},
      {15, {COLOR_WHITE + 8, false}, {COLOR_WHITE, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sixteen, cursesForeground(c.pc, 16)) << c.pc;
    // More than 16 colours must change nothing: the bright half still sits 8 above the base
    // colours.
    EXPECT_EQ(c.sixteen, cursesForeground(c.pc, 256)) << c.pc;
    EXPECT_EQ(c.eight, cursesForeground(c.pc, 8)) << c.pc;
  }
  // Indexed by PC colour, whose order differs from that of curses: PC 1 is blue, PC 4 red.
  const short backgrounds[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(backgrounds[pc], cursesBackground(pc)) << pc;
}

}  // namespace
}  // namespace platform
