/*
 * Checks that a failed load gives its reason and leaves the pointers alone, and that the installed
 * libpng loads, twice in a row.
 */
#include "platform/libpng.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

TEST(Libpng, AMissingOrForeignLibraryLeavesTheFunctionsAsTheyWere) {
  testing_support::ScratchDir dir;
  dir.write("empty.so", "");
  // Compared with its earlier value, not with null, because a load earlier in the process may have
  // set it.
  const auto before = png_write_row;
  // The last library, libm, does load but fails at the first name in the function list.
  struct Case {
    std::string library;
    std::string reason;
  } cases[] = {
      {"libpng-none-such.so.16", "libpng-none-such.so.16"},
      {(dir.path() / "empty.so").string(), "empty.so"},
      {"libm.so.6", "libm.so.6: no symbol png_create_info_struct"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(loadPng(why, c.library.c_str())) << c.library;
    EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    EXPECT_EQ(before, png_write_row) << c.library;
  }
}

TEST(Libpng, TheInstalledLibraryGivesEveryFunction) {
  std::string why;
  ASSERT_TRUE(loadPng(why)) << why;
  EXPECT_NE(nullptr, png_create_write_struct);
  EXPECT_NE(nullptr, png_set_longjmp_fn);
  EXPECT_NE(nullptr, png_write_row);
  std::string again;
  EXPECT_TRUE(loadPng(again)) << again;
}

}  // namespace
}  // namespace platform
