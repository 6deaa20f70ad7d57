/*
 * Drives the printer from makeSystemPrinter with a stub queue lookup and a harmless command in
 * place of lp, then compares the bytes that reach PRINTER.TXT or the command. The printing tests
 * create their ScratchDir before printing, because the printer file and job.txt are relative names
 * that are read back through it. A last test feeds defaultQueueIn sample lpstat output directly.
 */
#include "platform/system_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

using testing_support::ScratchDir;

// Plain functions, since makeSystemPrinter takes a function pointer: nullopt selects the file, a
// name selects the command.
std::optional<std::string> noQueue() { return std::nullopt; }
std::optional<std::string> laserQueue() { return "laser"; }

TEST(SystemPrinter, WithoutAQueueLinesAreAppendedToThePrinterFile) {
  ScratchDir dir;
  auto printer = makeSystemPrinter(noQueue, {"false"});
  EXPECT_TRUE(printer->printLine("   1  930101      0.00         0.00"));
  // Read before endJob: without a queue a line is in the file as soon as printLine returns.
  EXPECT_EQ("   1  930101      0.00         0.00\r\n", dir.read(kPrinterFile));
  EXPECT_TRUE(printer->printLine(""));
  EXPECT_TRUE(printer->endJob());
  EXPECT_STREQ("PRINTER.TXT", printer->destination());
  EXPECT_TRUE(printer->printLine("second job"));
  EXPECT_TRUE(printer->endJob());
  // Each job ends with a form feed on a line of its own.
  EXPECT_EQ("   1  930101      0.00         0.00\r\n\r\n\f\r\nsecond job\r\n\f\r\n",
            dir.read(kPrinterFile));
}

TEST(SystemPrinter, HeadingStandsFirstInTheFileAndInTheQueuesJob) {
  ScratchDir dir;
  auto file = makeSystemPrinter(noQueue, {"false"});
  file->beginJob("FMC GRAPH DATA");
  EXPECT_TRUE(file->printLine("line"));
  EXPECT_TRUE(file->endJob());
  // A job with a heading and no lines still leaves the heading and its form feed.
  file->beginJob("CC GRAPH DATA");
  EXPECT_TRUE(file->endJob());
  EXPECT_EQ("FMC GRAPH DATA\r\nline\r\n\f\r\nCC GRAPH DATA\r\n\f\r\n", dir.read(kPrinterFile));

  // tee copies its standard input to job.txt, which shows what lp would receive: bare LF ends and
  // no form feed.
  auto queue = makeSystemPrinter(laserQueue, {"tee", "job.txt"});
  queue->beginJob("FMC GRAPH DATA");
  EXPECT_TRUE(queue->printLine("line"));
  EXPECT_TRUE(queue->endJob());
  EXPECT_EQ("FMC GRAPH DATA\nline\n", dir.read("job.txt"));
}

TEST(SystemPrinter, QueueTakesTheListingAsOneJob) {
  ScratchDir dir;
  auto printer = makeSystemPrinter(laserQueue, {"tee", "job.txt"});
  EXPECT_TRUE(printer->printLine("first"));
  EXPECT_TRUE(printer->printLine("second"));
  // tee creates its file when it starts, so no file yet means the lines are still held back.
  EXPECT_FALSE(dir.exists("job.txt"));
  EXPECT_TRUE(printer->endJob());
  EXPECT_EQ("first\nsecond\n", dir.read("job.txt"));
  EXPECT_FALSE(dir.exists(kPrinterFile));
  EXPECT_STREQ("PRINT QUEUE laser", printer->destination());
}

TEST(SystemPrinter, JobTheQueueRefusesGoesToTheFile) {
  // The first command starts and exits with failure, the second cannot be started; both count as a
  // refusal.
  for (const char* command : {"false", "no-such-print-command-here"}) {
    ScratchDir dir;
    auto printer = makeSystemPrinter(laserQueue, {command});
    EXPECT_TRUE(printer->printLine("kept"));
    EXPECT_TRUE(printer->printLine("also kept"));
    EXPECT_TRUE(printer->endJob()) << command;
    EXPECT_EQ("kept\r\nalso kept\r\n\f\r\n", dir.read(kPrinterFile)) << command;
    EXPECT_EQ(std::string("PRINTER.TXT (QUEUE REFUSED THE JOB)"), printer->destination());
  }
}

TEST(SystemPrinter, UnwritableFileIsReported) {
  ScratchDir dir;
  // A directory under the printer file's name makes opening it for writing fail, even for root.
  std::filesystem::create_directory(dir.path() / kPrinterFile);
  auto printer = makeSystemPrinter(noQueue, {"false"});
  EXPECT_FALSE(printer->printLine("lost"));
  EXPECT_FALSE(printer->printLine("lost too"));
  EXPECT_FALSE(printer->endJob());
  // The next job tries again.
  std::filesystem::remove(dir.path() / kPrinterFile);
  EXPECT_TRUE(printer->printLine("later"));
  EXPECT_TRUE(printer->endJob());
  // The lines that failed are not kept for the next job.
  EXPECT_EQ("later\r\n\f\r\n", dir.read(kPrinterFile));
}

TEST(SystemPrinter, DefaultQueueFromLpstat) {
  struct Case {
    const char* output;
    std::optional<std::string> queue;
  };
  // The name stops at the line break, and a blank after the colon names no queue.
  const Case cases[] = {
      {"system default destination: laser\n", "laser"},
      {"system default destination: office-2\nother text\n", "office-2"},
      {"no system default destination\n", std::nullopt},
      {"", std::nullopt},
      {"system default destination: \n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.queue, defaultQueueIn(c.output)) << c.output;
}

}  // namespace
}  // namespace platform
