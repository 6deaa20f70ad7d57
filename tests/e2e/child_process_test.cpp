/*
 * Tests the child-process helper on small shell scripts and cat, through the single call runChild
 * and through a ChildProcess that is fed while it runs. The status is the exit code, 128 plus the
 * signal number for a child ended by a signal, or -1 for one that never started or ran out of
 * time.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

using testing_support::ChildExit;
using testing_support::ChildOptions;
using testing_support::runChild;

ChildExit shell(const std::string& script, ChildOptions options = {}) {
  // Replaces any arguments the caller set; the other options pass through.
  options.arguments = {"-c", script};
  return runChild("/bin/sh", options);
}

TEST(ChildProcess, ReportsHowTheChildEndedAndWhatItWrote) {
  struct Case {
    const char* script;
    bool errorsToOutput;
    int status;
    const char* out;
    const char* err;
  };
  // In the third case both streams share one pipe, so their order shows as well. In the last, $$
  // is the shell's own process number, so the script ends itself by signal.
  const Case cases[] = {
      {"printf 'a\\nb'; exit 3", false, 3, "a\nb", ""},
      {"echo out; echo err >&2", false, 0, "out\n", "err\n"},
      {"echo out; echo err >&2; echo again", true, 0, "out\nerr\nagain\n", ""},
      {"echo before; kill -TERM $$", false, 128 + SIGTERM, "before\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ChildExit run = shell(c.script, {.errorsToOutput = c.errorsToOutput});
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(c.status, run.status());
    EXPECT_EQ(c.out, run.out);
    EXPECT_EQ(c.err, run.err);
  }
}

TEST(ChildProcess, StandardInputFromBytesFileOrNothing) {
  testing_support::ScratchDir dir;
  dir.write("keys.txt", "from the file\n");
  EXPECT_EQ("typed\nbytes", shell("cat", {.input = "typed\nbytes"}).out);
  EXPECT_EQ("from the file\n", shell("cat", {.inputFile = "keys.txt"}).out);
  // Without any input given, cat must meet the end of input at once instead of waiting.
  EXPECT_EQ("", shell("cat").out);
  // More than a pipe holds by default still arrives whole.
  const std::string big(200000, 'x');
  // cat writes back while it reads, so sending everything before reading any output could block
  // both sides on full pipes.
  EXPECT_EQ(big.size(), shell("cat", {.input = big}).out.size());
}

TEST(ChildProcess, RunsInTheGivenDirectory) {
  testing_support::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "inner");
  // pwd -P prints the path with symbolic links resolved, so the expected path has to be made
  // canonical too.
  const ChildExit run = shell("pwd -P", {.directory = dir.path() / "inner"});
  EXPECT_EQ(std::filesystem::canonical(dir.path() / "inner").string() + "\n", run.out);
}

TEST(ChildProcess, ProgramThatCannotStartIsNotStarted) {
  const ChildExit run = runChild("/nonexistent/program");
  EXPECT_FALSE(run.started);
  EXPECT_EQ(-1, run.status());
  EXPECT_FALSE(shell("cat", {.inputFile = "/nonexistent/keys.txt"}).started);
}

TEST(ChildProcess, ChildOutlivingTheTimeoutIsKilled) {
  // cat waits on an input that stays open until the timeout ends it.
  testing_support::ChildProcess child("cat", {.interactive = true});
  ASSERT_TRUE(child.started());
  child.send("seen\n");
  // Waits for the echo first, so that the short timeout below cannot cut it off.
  EXPECT_TRUE(testing_support::waitFor([&] { return child.outputSoFar() == "seen\n"; }));
  EXPECT_FALSE(child.hasEnded());
  const ChildExit run = child.wait(std::chrono::milliseconds(50));
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(-1, run.status());
  EXPECT_EQ("seen\n", run.out);
}

TEST(ChildProcess, InteractiveInputEndsWhenClosed) {
  testing_support::ChildProcess child("cat", {.interactive = true});
  ASSERT_TRUE(child.started());
  child.send("one ");
  child.send("two");
  // Closing gives cat its end of input; without it cat would go on reading.
  child.closeInput();
  const ChildExit run = child.wait();
  EXPECT_EQ(0, run.status());
  EXPECT_EQ("one two", run.out);
}

TEST(ChildProcess, WritingToAChildThatHasEndedDoesNotEndTheTest) {
  testing_support::ChildProcess child("/bin/sh",
                                      {.arguments = {"-c", "exit 4"}, .interactive = true});
  ASSERT_TRUE(child.started());
  // Once the child has ended, the write meets a pipe without a reader, which by default raises
  // SIGPIPE and would end the test process.
  ASSERT_TRUE(testing_support::waitFor([&] { return child.hasEnded(); }));
  child.send("nobody reads this");
  EXPECT_EQ(4, child.wait().status());
}

}  // namespace
