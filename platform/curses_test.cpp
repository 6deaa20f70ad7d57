#include "platform/curses.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace platform::curses {
namespace {

TEST(Curses, AMissingOrForeignLibraryLeavesThePointersAsTheyWere) {
  testing_support::ScratchDir dir;
  dir.write("empty.so", "");
  const auto before = newterm;
  struct Case {
    std::string library;
    std::string reason;
  } cases[] = {
      {"libncursesw-none-such.so.6", "libncursesw-none-such.so.6"},
      {(dir.path() / "empty.so").string(), "empty.so"},
      // A real library, but not curses: the first symbol of the list is missing.
      {"libm.so.6", "libm.so.6: no symbol attr_set"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(load(why, c.library.c_str())) << c.library;
    EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    EXPECT_EQ(before, newterm) << c.library;
  }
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
