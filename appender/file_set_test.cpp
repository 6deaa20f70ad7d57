/*
 * Checks that a group of files is replaced as a whole, also when the process dies or a rename
 * fails midway. The tests lay out old and new files in a scratch directory, run replaceFileSet or
 * recoverFileSet, and compare what is on the disk afterwards. The code under test gets bare file
 * names, so a ScratchDir has to exist before any of it runs. Kills are real: a forked child sends
 * itself SIGKILL, and the parent then recovers in the same directory.
 */
#include "appender/file_set.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace appender {
namespace {

using testing_support::ScratchDir;

// SPIN.ARM and FMC.ARM have old files, NEW.ARM has none.
const std::vector<std::string> kNames = {"SPIN.ARM", "FMC.ARM", "NEW.ARM"};

void writeOldSet(const ScratchDir& dir) {
  // The texts differ so that a check can tell which generation of a file it reads. The existing
  // FMC.ARM.bak shows that a replacement overwrites an earlier backup: it must end as "old stock",
  // not "older stock".
  dir.write("SPIN.ARM", "old market\r\n");
  dir.write("FMC.ARM", "old stock\r\n");
  dir.write("FMC.ARM.bak", "older stock\r\n");
}

void writeNewFiles() {
  for (const std::string& name : kNames) {
    NewFile file(name);
    file.write("new " + name + "\r\n");
    ASSERT_EQ(0, file.finish());
  }
}

void expectOldSet(const ScratchDir& dir, const std::string& when) {
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM")) << when;
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM")) << when;
  // NEW.ARM had no old file, so the old state is its absence. Backups are not looked at here.
  EXPECT_FALSE(dir.exists("NEW.ARM")) << when;
}

void expectNewSet(const ScratchDir& dir, const std::string& when) {
  for (const std::string& name : kNames) EXPECT_EQ("new " + name + "\r\n", dir.read(name)) << when;
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM.bak")) << when;
  EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM.bak")) << when;
  EXPECT_FALSE(dir.exists("NEW.ARM.bak")) << when;
}

void expectNothingLeft(const ScratchDir& dir, const std::string& when) {
  // Backups do not count as leftovers; only the journal and the .new files do.
  EXPECT_FALSE(dir.exists(std::string(kJournalName))) << when;
  for (const std::string& name : kNames) EXPECT_FALSE(dir.exists(name + ".new")) << when;
}

// Runs the work in a child that ends itself with SIGKILL where it says so.
void killedChild(const std::function<void()>& work) {
  // Empties the stdio buffers before the fork, since the child would inherit pending output and
  // could print it a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If the work returns, _exit ends the child with status 0 without running the parent's
    // remaining tests or destructors. WIFSIGNALED is then false and the parent's assertion fails.
    work();
    ::_exit(0);
  }
  int status = 0;
  // Waiting also ensures that the child is gone before the parent looks at the files.
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed where it should be";
}

TEST(FileSet, AllFilesAreReplacedAndTheOldOnesKept) {
  ScratchDir dir;
  writeOldSet(dir);
  writeNewFiles();
  const Replacement outcome = replaceFileSet(kNames);
  EXPECT_TRUE(outcome.replaced);
  EXPECT_TRUE(outcome.errors.empty());
  // SPIN.ARM and FMC.ARM had old files to keep and NEW.ARM had none, hence 2 backups for 3 files.
  EXPECT_EQ(2, outcome.backups);
  expectNewSet(dir, "replaced");
  expectNothingLeft(dir, "replaced");
}

TEST(FileSet, AKillAtAnyStepIsCompletedByTheRecovery) {
  // Step 0 is the journal on the disk, step k the k-th rename done.
  for (std::size_t killedAt = 0; killedAt <= kNames.size(); ++killedAt) {
    const std::string when = "killed at step " + std::to_string(killedAt);
    ScratchDir dir;
    writeOldSet(dir);
    killedChild([killedAt] {
      writeNewFiles();
      replaceFileSet(kNames, [killedAt](std::size_t step) {
        if (step == killedAt) ::kill(::getpid(), SIGKILL);
      });
    });
    // This holds at step 3 too, when all three renames are done: the journal goes only after the
    // last step has been reported.
    ASSERT_TRUE(dir.exists(std::string(kJournalName))) << when;
    const Recovery recovery = recoverFileSet();
    EXPECT_TRUE(recovery.errors.empty()) << when;
    ASSERT_EQ(1u, recovery.notes.size()) << when;
    EXPECT_EQ("An interrupted replacement was completed: SPIN.ARM, FMC.ARM, NEW.ARM are new",
              recovery.notes[0]);
    expectNewSet(dir, when);
    expectNothingLeft(dir, when);
    // Nothing is left for a second recovery to do.
    EXPECT_TRUE(recoverFileSet().notes.empty()) << when;
    // A second recovery that rotated the files again would put new texts into the backups, which
    // this would catch.
    expectNewSet(dir, when);
  }
}

TEST(FileSet, AKillBeforeTheJournalLeavesTheOldSetAndNewFilesTheRecoveryRemoves) {
  ScratchDir dir;
  writeOldSet(dir);
  // Without a journal the complete new files count for nothing, so recovery drops them instead of
  // finishing the replacement.
  killedChild([] {
    writeNewFiles();
    ::kill(::getpid(), SIGKILL);
  });
  dir.write("notes.new", "mine\n");
  dir.write("prices.csv.new", "mine\n");
  // This name has the form of a leftover, but it is a directory and must stay.
  std::filesystem::create_directory(dir.path() / "GHV.ARM.new");
  const Recovery recovery = recoverFileSet();
  EXPECT_TRUE(recovery.notes.empty());
  EXPECT_TRUE(recovery.errors.empty());
  expectOldSet(dir, "killed before the journal");
  expectNothingLeft(dir, "killed before the journal");
  // Only the new texts of data files go; anything else of that name stays.
  EXPECT_TRUE(dir.exists("notes.new"));
  EXPECT_TRUE(dir.exists("prices.csv.new"));
  EXPECT_TRUE(dir.exists("GHV.ARM.new"));
}

TEST(FileSet, ARenameThatFailsPutsTheReplacedFilesBack) {
  ScratchDir dir;
  writeOldSet(dir);
  writeNewFiles();
  // After SPIN.ARM is replaced, FMC.ARM turns into a directory, which no file replaces.
  const Replacement outcome = replaceFileSet(kNames, [&dir](std::size_t step) {
    // Step 1 comes after the first rename, so SPIN.ARM is already new and has to be restored when
    // the second rename fails.
    if (step != 1) return;
    std::filesystem::remove(dir.path() / "FMC.ARM");
    std::filesystem::create_directories(dir.path() / "FMC.ARM" / "inside");
  });
  EXPECT_FALSE(outcome.replaced);
  ASSERT_EQ(1u, outcome.errors.size());
  EXPECT_EQ(0u, outcome.errors[0].find("FMC.ARM: ")) << outcome.errors[0];
  EXPECT_TRUE(outcome.errors[0].ends_with("; every file of the set is as it was"))
      << outcome.errors[0];
  // FMC.ARM is not compared, since the callback itself turned it into a directory; expectOldSet
  // would fail on it.
  EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM"));
  EXPECT_FALSE(dir.exists("NEW.ARM"));
  expectNothingLeft(dir, "a rename failed");
}

TEST(FileSet, ADirectoryInTheWayReplacesNothing) {
  // The directory stands there before the start, either at the target or at its backup name. Both
  // are found before the first rename, so nothing has to be put back.
  for (const std::string inTheWay : {"FMC.ARM", "FMC.ARM.bak"}) {
    ScratchDir dir;
    writeOldSet(dir);
    std::filesystem::remove(dir.path() / inTheWay);
    std::filesystem::create_directory(dir.path() / inTheWay);
    writeNewFiles();
    const Replacement outcome = replaceFileSet(kNames);
    EXPECT_FALSE(outcome.replaced) << inTheWay;
    ASSERT_EQ(1u, outcome.errors.size()) << inTheWay;
    EXPECT_EQ(inTheWay + ": a directory, which a file cannot replace; nothing was replaced",
              outcome.errors[0]);
    EXPECT_EQ("old market\r\n", dir.read("SPIN.ARM")) << inTheWay;
    expectNothingLeft(dir, inTheWay);
  }
}

TEST(FileSet, AKillWhilePuttingBackIsPutBackByTheRecovery) {
  // The journal as a failed rename leaves it, killed after FMC.ARM went back
  // and before SPIN.ARM did; NEW.ARM had no old file.
  ScratchDir dir;
  dir.write("SPIN.ARM", "new market\r\n");
  dir.write("SPIN.ARM.bak", "old market\r\n");
  dir.write("FMC.ARM", "old stock\r\n");
  dir.write("NEW.ARM", "new stock\r\n");
  // The first line gives the direction, then O marks a file that had an old version and N one that
  // had none. FMC.ARM has no .bak here, which recovery must accept as already put back; SPIN.ARM
  // comes from its .bak and NEW.ARM is removed.
  dir.write(std::string(kJournalName), "put back\nO SPIN.ARM\nO FMC.ARM\nN NEW.ARM\n");
  const Recovery recovery = recoverFileSet();
  EXPECT_TRUE(recovery.errors.empty());
  ASSERT_EQ(1u, recovery.notes.size());
  EXPECT_EQ("An interrupted replacement was put back: SPIN.ARM, FMC.ARM, NEW.ARM are as they were",
            recovery.notes[0]);
  expectOldSet(dir, "put back");
  expectNothingLeft(dir, "put back");
}

TEST(FileSet, AJournalThatDoesNotReadAsOneIsLeftAlone) {
  // In turn: a path that leaves the directory, no known first line, no files listed, and an
  // unknown mark.
  for (const std::string& text : {std::string("replace\nO ../etc/passwd\n"), std::string("garbage"),
                                  std::string("replace\n"), std::string("put back\nX FMC.ARM\n")}) {
    ScratchDir dir;
    dir.write("FMC.ARM", "old stock\r\n");
    dir.write("FMC.ARM.new", "new stock\r\n");
    dir.write(std::string(kJournalName), text);
    const Recovery recovery = recoverFileSet();
    ASSERT_EQ(1u, recovery.errors.size()) << text;
    EXPECT_EQ(0u, recovery.errors[0].find(std::string(kJournalName) + ": not a journal"));
    EXPECT_EQ("old stock\r\n", dir.read("FMC.ARM")) << text;
    // With no journal this file would be removed as a leftover. An unreadable journal leaves its
    // state undecided, so it is kept.
    EXPECT_TRUE(dir.exists("FMC.ARM.new")) << text;
    EXPECT_TRUE(dir.exists(std::string(kJournalName))) << text;
  }
}

TEST(FileSet, OneLockHolderAtATime) {
  ScratchDir dir;
  // Held until the end of the test, so the second lock is tried while this one is in force.
  const DirectoryLock first;
  EXPECT_TRUE(first.held());
  // A lock of another open of the directory is refused, as another process's is.
  const DirectoryLock second;
  EXPECT_FALSE(second.held());
}

}  // namespace
}  // namespace appender
