/*
 * Runs the built program with pipes, not a terminal, for its standard streams, and checks its exit
 * status and both output texts. Menu dialogues are fed as one string of key lines, so the whole
 * conversation is fixed before the child starts. The output is then judged by how often the menu,
 * prompts and messages occur in it. The last test goes through a shell instead, to give standard
 * output a device that refuses writes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// Runs TOLLAN_BIN in the current directory with `input` on a pipe as its
// standard input (or /dev/null when input is null); kills it after 30 seconds.
testing_support::ChildExit runTollan(const std::vector<std::string>& args, const char* input) {
  testing_support::ChildOptions options{.arguments = args, .timeout = std::chrono::seconds(30)};
  if (input != nullptr) options.input = input;
  testing_support::ChildExit run = testing_support::runChild(TOLLAN_BIN, options);
  // An ASSERT macro returns no value, so it cannot stand in a function that returns a ChildExit. A
  // failed start is recorded here and the caller still goes on.
  EXPECT_TRUE(run.started);
  return run;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(Pipe, WrongChoiceThenQuit) {
  testing_support::ScratchDir dir;
  testing_support::ChildExit run = runTollan({}, "7\n4\n");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status());
  EXPECT_EQ("", run.err);
  EXPECT_NE(std::string::npos,
            run.out.find("THIS PROGRAM IT WILL PREDICT THE NEXT-DAY PRICE OF ANY STOCK ANYWHERE."));
  EXPECT_NE(std::string::npos, run.out.find("Used data(yymmdd) from 940714 to 940916 inclusive."));
  // The menu shows at the start and again after the wrong choice 7; choice 4 ends the run before a
  // third.
  EXPECT_EQ(2u, countOf(run.out, "MENU OF CHOICES"));
  EXPECT_EQ(2u, countOf(run.out, "4. Quit this program."));
  // A pipe echoes nothing, so the 7 after the prompt must be written by the program itself.
  EXPECT_NE(std::string::npos, run.out.find("What number will it be?---->7\n"));
  EXPECT_EQ(1u, countOf(run.out, "Enter 1,2,3, or 4"));
  EXPECT_NE(std::string::npos, run.out.find("What number will it be?---->4\n"));
  EXPECT_EQ(std::string::npos, run.out.find("Redo from start"));
  EXPECT_EQ(std::string::npos, run.out.find(" in module "));
}

TEST(Pipe, EmptyInputEndsNormally) {
  testing_support::ScratchDir dir;
  testing_support::ChildExit run = runTollan({}, nullptr);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status());
  EXPECT_EQ("", run.err);
  EXPECT_EQ(1u, countOf(run.out, "What number will it be?---->"));
}

TEST(Pipe, InputEndingWithoutQuitEndsNormally) {
  testing_support::ScratchDir dir;
  testing_support::ChildExit run = runTollan({}, "7\n");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.status());
  EXPECT_EQ(1u, countOf(run.out, "Enter 1,2,3, or 4"));
  // The 7 answers the first prompt, and the second one meets the end of the input.
  EXPECT_EQ(2u, countOf(run.out, "What number will it be?---->"));
}

struct ArgumentCase {
  std::vector<std::string> args;
  int status;
  bool stdoutText;
  bool stderrLine;
};

const ArgumentCase kArgumentCases[] = {
    {{"--help"}, 0, true, false}, {{"--version"}, 0, true, false},
    {{"-V"}, 0, true, false},     {{"--bogus"}, 2, false, true},
    {{"extra"}, 2, false, true},  {{"--help", "--version"}, 2, false, true},
};

TEST(Pipe, CommandLineArguments) {
  testing_support::ScratchDir dir;
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " ..." : ""));
    // The keys would show the menu if the arguments were not handled first.
    testing_support::ChildExit run = runTollan(c.args, "4\n");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(c.status, run.status());
    EXPECT_EQ(std::string::npos, run.out.find("MENU OF CHOICES"));
    EXPECT_EQ(c.stdoutText, !run.out.empty());
    if (c.stderrLine) {
      // One newline in all, and that one last, means exactly one complete line.
      EXPECT_EQ(1u, countOf(run.err, "\n"));
      EXPECT_EQ('\n', run.err.back());
    } else {
      EXPECT_EQ("", run.err);
    }
  }
  EXPECT_NE(std::string::npos, runTollan({"--version"}, nullptr).out.find(common::kVersion));
  // Position 0 requires the usage to open the output, not merely to occur in it.
  EXPECT_EQ(0u, runTollan({"--help"}, nullptr).out.find("Usage: tollan"));
  // -h is the short form of --help.
  testing_support::ChildExit shortHelp = runTollan({"-h"}, nullptr);
  EXPECT_EQ(0, shortHelp.status());
  EXPECT_EQ(runTollan({"--help"}, nullptr).out, shortHelp.out);
}

TEST(Pipe, HelpAndVersionToAFullDiskFail) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const char* program : {TOLLAN_BIN, DORVANE_BIN}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      // Arguments after the -c string fill $0 and $1, here program and option. With exec the
      // program replaces the shell, and only its standard output is redirected, so the message on
      // standard error still arrives.
      const testing_support::ChildExit run = testing_support::runChild(
          "sh", {.arguments = {"-c", "exec \"$0\" \"$1\" >/dev/full", program, option}});
      EXPECT_EQ(1, run.status());
      EXPECT_EQ(1u, countOf(run.err, "\n")) << run.err;
      EXPECT_NE(std::string::npos, run.err.find("standard output")) << run.err;
    }
  }
}

}  // namespace
