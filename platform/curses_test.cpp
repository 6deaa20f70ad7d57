#include "platform/curses.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::curses {
namespace {

// The loader's failures are those of SDL's table (sdl_test.cpp); here only that
// the table is curses' own: another library lacks its first symbol.
TEST(Curses, AForeignLibraryLeavesThePointersAsTheyWere) {
  const auto before = newterm;
  std::string why;
  EXPECT_FALSE(load(why, "libm.so.6"));
  EXPECT_EQ("libm.so.6: no symbol attr_set", why);
  EXPECT_EQ(before, newterm);
}

TEST(Curses, TheInstalledLibraryGivesEveryFunctionAndVariable) {
  std::string why;
  ASSERT_TRUE(load(why)) << why;
  EXPECT_NE(nullptr, newterm);
  EXPECT_NE(nullptr, wget_wch);
  // The variables are curses' own: before any screen starts it has none.
  ASSERT_NE(nullptr, stdscrVariable);
  EXPECT_EQ(nullptr, standardScreen());
  ASSERT_NE(nullptr, linesVariable);
  EXPECT_EQ(0, lines());
}

}  // namespace
}  // namespace platform::curses
