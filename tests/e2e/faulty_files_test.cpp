// The real tollan binary on files that are not what a run expects: a FIFO in
// place of a data file, an input that never ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

constexpr std::chrono::seconds kTimeout{60};

void copyFixture(const testing_support::ScratchDir& dir) {
  for (const char* name : {"SPIN.ARM", "T25.ARM"}) {
    std::filesystem::copy_file(std::filesystem::path(SOURCE_DIR) / "tests/golden/fixture25" / name,
                               dir.path() / name);
  }
}

// The bytes the process has read so far, from /proc; 0 when that cannot be told.
long long bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

TEST(FaultyFiles, FifoInPlaceOfADataFileIsRefusedAtOnce) {
  for (const char* name : {"T25.DAT", "SPIN.ARM", "T25.ARM"}) {
    SCOPED_TRACE(name);
    testing_support::ScratchDir dir;
    copyFixture(dir);
    std::filesystem::remove(dir.path() / name);
    // Opened the ordinary way, a FIFO without a writer or reader waits for one for ever.
    ASSERT_EQ(0, ::mkfifo(name, 0600));
    testing_support::ChildExit run = testing_support::runChild(
        TOLLAN_BIN, {.input = "2\nT25\n \n", .errorsToOutput = true, .timeout = kTimeout});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(1, run.status());
    EXPECT_NE(std::string::npos, run.out.find("\nPath/File access error in module Tollan   at"))
        << run.out;
  }
}

TEST(FaultyFiles, InterruptEndsARunThatReadsAnEndlessFile) {
  if (!std::filesystem::exists("/dev/zero") || !std::filesystem::exists("/proc/self/io"))
    GTEST_SKIP() << "no /dev/zero or /proc";
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    testing_support::ScratchDir dir;
    copyFixture(dir);
    std::filesystem::remove(dir.path() / "SPIN.ARM");
    // A market file that never ends and holds no separator: one field without end.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "SPIN.ARM");
    testing_support::ChildProcess tollan(TOLLAN_BIN, {.interactive = true, .timeout = kTimeout});
    ASSERT_TRUE(tollan.started());
    tollan.send("2\nT25\n \n");
    // Far more than the fixture holds: the run is reading the endless file.
    ASSERT_TRUE(testing_support::waitFor([&] { return bytesRead(tollan.pid()) > (1 << 24); },
                                         kTimeout, std::chrono::milliseconds(5)));
    tollan.signal(number);
    const testing_support::ChildExit end = tollan.wait();
    ASSERT_FALSE(end.timedOut);
    EXPECT_EQ(128 + number, end.status());
  }
}

}  // namespace
