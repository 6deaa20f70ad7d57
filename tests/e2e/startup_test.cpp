#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// The libraries that an x86-64 program names as needed in its dynamic section,
// which the loader maps before main; empty when the file is no such program.
std::vector<std::string> neededLibraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> needed;
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return needed;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > file.size()) {
    return needed;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t at = section.sh_offset;
         at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, file.data() + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size) {
        needed.emplace_back(file.c_str() + strings.sh_offset + entry.d_un.d_val);
      }
    }
  }
  return needed;
}

struct Program {
  const char* path;
  const char* name;
};
constexpr Program kPrograms[] = {{TOLLAN_BIN, "tollan"}, {DORVANE_BIN, "dorvane"}};

TEST(Startup, NeitherProgramNamesSdlCursesOrLibpngAmongItsLibraries) {
  for (const Program& program : kPrograms) {
    const std::vector<std::string> needed = neededLibraries(program.path);
    // The reader found the dynamic section at all: every program needs the C library.
    EXPECT_NE(needed.end(), std::find(needed.begin(), needed.end(), "libc.so.6")) << program.path;
    for (const std::string& library : needed) {
      EXPECT_FALSE(library.starts_with("libSDL")) << program.path << " needs " << library;
      // Curses is loaded when the terminal screen starts, not before every run.
      EXPECT_FALSE(library.starts_with("libncurses") || library.starts_with("libtinfo"))
          << program.path << " needs " << library;
      // libpng, and zlib with it, only when a picture is made.
      EXPECT_FALSE(library.starts_with("libpng") || library.starts_with("libz"))
          << program.path << " needs " << library;
#if STATIC_CXX_RUNTIME
      // The C++ runtime is linked in: the loader has none of its relocations to do.
      EXPECT_FALSE(library.starts_with("libstdc++") || library.starts_with("libgcc_s"))
          << program.path << " needs " << library;
#endif
    }
  }
}

// Tollan's arithmetic is the processor's own (sqrt, lrint, floor): loading the
// math library before main cost a piped run more than a tenth of its time.
// GCC writes them inline when it optimises; unoptimised, or built by clang, floor
// is still a call there.
#if MATH_INLINED
TEST(Startup, TollanDoesNotNameTheMathLibrary) {
  const std::vector<std::string> needed = neededLibraries(TOLLAN_BIN);
  EXPECT_NE(needed.end(), std::find(needed.begin(), needed.end(), "libc.so.6"));
  for (const std::string& library : needed) {
    EXPECT_FALSE(library.starts_with("libm.so")) << TOLLAN_BIN << " needs " << library;
  }
}
#endif

// In a terminal where curses cannot be loaded the programs say so in one line
// and go on with the plain transcript.
TEST(Startup, BothProgramsRunWhereCursesCannotBeLoaded) {
  testing_support::ScratchDir dir;
  dir.write("libncursesw.so.6", "not a library");
  const std::string environment = "LD_LIBRARY_PATH=" + dir.path().string();
  const struct {
    const char* path;
    const char* name;
    const char* prompt;
  } runs[] = {{TOLLAN_BIN, "tollan", "What number will it be?---->"},
              {DORVANE_BIN, "dorvane", "The name of the files are"}};
  for (const auto& run : runs) {
    e2e::TmuxSession tmux;
    ASSERT_TRUE(tmux.start(run.path, dir.path().string(), 80, 25, {environment}));
    ASSERT_TRUE(tmux.waitForText(run.prompt)) << tmux.capture();
    EXPECT_NE(std::string::npos,
              tmux.capture().find(std::string(run.name) + ": no terminal screen: "))
        << tmux.capture();
    tmux.sendKey("C-c");
    EXPECT_EQ(130, tmux.waitForExit()) << tmux.capture();
  }
}

// Where the loader finds a broken SDL first, a program that needed SDL would
// not start; these only load it for a window.
TEST(Startup, BothProgramsStartWhereSdlCannotBeLoaded) {
  testing_support::ScratchDir dir;
  dir.write("libSDL2-2.0.so.0", "not a library");
  for (const Program& program : kPrograms) {
    const testing_support::ChildExit run = testing_support::runChild(
        "env",
        {.arguments = {"LD_LIBRARY_PATH=" + dir.path().string(), program.path, "--version"}});
    EXPECT_EQ(0, run.status()) << program.path << ": " << run.err;
    EXPECT_EQ(std::string(program.name) + " " + common::kVersion + "\n", run.out);
  }
}

}  // namespace
