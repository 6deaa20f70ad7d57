/*
 * Checks the driver list for each mix of set, empty and unset displays, then loading: a failed
 * load must leave the pointers alone, and a good one must fill them. The last test needs the SDL 2
 * runtime installed.
 */
#include "platform/sdl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

TEST(Sdl, VideoDriversFollowTheDisplaysThatAreSet) {
  struct Case {
    const char* x11;
    const char* wayland;
    const char* drivers;
  } cases[] = {
      {":0", nullptr, "x11"},
      {nullptr, "wayland-0", "wayland"},
      {":1", "wayland-0", "x11,wayland"},
      {"", "wayland-0", "wayland"},
      {":0", "", "x11"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.drivers, sdlVideoDrivers(c.x11, c.wayland))
        << (c.x11 ? c.x11 : "null") << " " << (c.wayland ? c.wayland : "null");
  }
}

TEST(Sdl, AMissingOrForeignLibraryLeavesTheFunctionsAsTheyWere) {
  testing_support::ScratchDir dir;
  // This file exists but is no shared object, so dlopen itself refuses it.
  dir.write("empty.so", "");
  // Compared with its earlier value and not with null, since another test in the same process may
  // have loaded SDL already.
  const auto before = SDL_CreateWindow;
  struct Case {
    std::string library;
    std::string reason;
  } cases[] = {
      {"libSDL2-none-such.so.0", "libSDL2-none-such.so.0"},
      {(dir.path() / "empty.so").string(), "empty.so"},
      // A real library, but not SDL: the first function of the list is missing.
      {"libm.so.6", "libm.so.6: no symbol SDL_CreateRenderer"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(loadSdl(why, c.library.c_str())) << c.library;
    // Only a part of the message is looked for, because the rest of a dlopen error is worded by
    // the system.
    EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    EXPECT_EQ(before, SDL_CreateWindow) << c.library;
  }
}

TEST(Sdl, TheInstalledLibraryGivesEveryFunction) {
  std::string why;
  ASSERT_TRUE(loadSdl(why)) << why;
  // The first entry of the table, one from the middle and the last.
  EXPECT_NE(nullptr, SDL_CreateRenderer);
  EXPECT_NE(nullptr, SDL_PollEvent);
  EXPECT_NE(nullptr, SDL_UnlockTexture);
  // The pointers reach the real library, which has no error to tell before any call.
  EXPECT_STREQ("", SDL_GetError());
  // A second load goes through the whole lookup again and must succeed as well.
  std::string again;
  EXPECT_TRUE(loadSdl(again)) << again;
}

}  // namespace
}  // namespace platform
