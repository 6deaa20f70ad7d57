#pragma once

// Whether the tests run under CI=true, and what that changes: a test that
// needs a tool which `make deps` installs (Xvfb, xterm, groff, ...)
// is skipped on a machine without it, but fails under CI=true: there the tool
// is meant to be installed, and a skip would hide that the test never ran.
//
//   if (!onPath("xterm")) SKIP_WITHOUT_INSTALLED_TOOL("xterm is not installed");

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace testing_support

#define SKIP_WITHOUT_INSTALLED_TOOL(why)     \
  do {                                       \
    if (::testing_support::underCi())        \
      GTEST_FAIL() << (why)                  \
                   << " (CI=true, and make " \
                      "deps installs it)";   \
    GTEST_SKIP() << (why);                   \
  } while (false)
