// The dialogues of both programs in a real terminal (tmux), as a new user
// meets them: prompts asked again, refusals, stops, pages left early, the
// chart dialogue, small and dumb terminals, and what stays after the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kPrompt = "What number will it be?---->";
constexpr const char* kTickerPrompt =
    "Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol.";

void copySample(const testing_support::ScratchDir& dir, const std::vector<std::string>& names) {
  const std::filesystem::path sample = std::filesystem::path(SOURCE_DIR) / "data" / "sample";
  for (const std::string& name : names) {
    std::filesystem::copy_file(sample / name, dir.path() / name);
  }
}

// Tollan in a pane of its own, in a scratch directory.
struct TollanSession {
  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;

  bool start(int columns = 80, int rows = 25, const std::string& program = TOLLAN_BIN) {
    return tmux.start(program, dir.path().string(), columns, rows,
                      {"DISPLAY=", "WAYLAND_DISPLAY="});
  }
  void type(const std::string& text) { tmux.sendKeys(text); }
  void enter(const std::string& text = "") {
    if (!text.empty()) tmux.sendKeys(text);
    tmux.sendKey("Enter");
  }
  bool waitForRow(int row, const std::string& text) {
    return tmux.waitFor([&] { return tmux.row(row) == text; });
  }
  void quitAtMenu() {
    ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
    enter("4");
    EXPECT_EQ(0, tmux.waitForExit().value_or(-1)) << tmux.capture();
  }
};

// A prompt shown again at its place shows what is typed now, not the tail of
// the answer before it.
TEST(TerminalDialogue, PromptShownAgainShowsOnlyTheNewAnswer) {
  TollanSession s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("77");
  ASSERT_TRUE(s.waitForRow(12, "Enter 1,2,3, or 4")) << s.tmux.capture();
  s.type("5");
  EXPECT_TRUE(s.waitForRow(11, std::string(kPrompt) + "5")) << s.tmux.capture();
  s.tmux.sendKey("BSpace");
  s.quitAtMenu();
}

// A stop over a screen full of text stands on clean rows.
TEST(TerminalDialogue, StopNoticeStandsOnCleanRows) {
  TollanSession s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("2");
  ASSERT_TRUE(s.tmux.waitForText(kTickerPrompt)) << s.tmux.capture();
  // Not a plain file name: the program stops with "Bad file name" below the
  // prompt, where the menu's warning lines stand.
  s.enter("a/b");
  ASSERT_TRUE(s.tmux.waitForText("Hit any key to return to system")) << s.tmux.capture();
  const std::string notice = s.tmux.capture();
  EXPECT_EQ("", s.tmux.row(14)) << s.tmux.capture();
  EXPECT_TRUE(std::regex_match(
      s.tmux.row(15),
      std::regex("Bad file name in module Tollan   at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << s.tmux.capture();
  EXPECT_EQ("", s.tmux.row(16)) << s.tmux.capture();
  EXPECT_EQ("Hit any key to return to system", s.tmux.row(17)) << s.tmux.capture();
  // A key typed during the notice's short pause is dropped, so keys go until one ends it.
  std::optional<int> status;
  ASSERT_TRUE(s.tmux.waitFor([&] {
    s.type("x");
    status = s.tmux.waitForExit(std::chrono::milliseconds(0));
    return status.has_value();
  }));
  EXPECT_EQ(1, *status) << notice;
}

// A mistyped ticker names the missing file and the files that are here, and
// the ticker is asked again; the next answer runs.
TEST(TerminalDialogue, MistypedTickerIsNamedAndAskedAgain) {
  TollanSession s;
  copySample(s.dir, {"SPIN.ARM", "FMC.ARM", "GHV.ARM"});
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("2");
  ASSERT_TRUE(s.tmux.waitForText(kTickerPrompt)) << s.tmux.capture();
  s.enter("fcm");
  ASSERT_TRUE(s.waitForRow(14, "No stock file FCM.ARM here; the files here are FMC, GHV"))
      << s.tmux.capture();
  EXPECT_EQ(kTickerPrompt, s.tmux.row(13)) << s.tmux.capture();
  s.enter("fmc");
  ASSERT_TRUE(s.tmux.waitForText("HIT A KEY TO START THE PROGRAM.")) << s.tmux.capture();
  s.tmux.sendKey("C-c");
  EXPECT_EQ(130, s.tmux.waitForExit().value_or(-1));
  EXPECT_FALSE(s.dir.exists("FCM.DAT"));
}

// Esc or Q leaves the pages at any page, back to the menu.
TEST(TerminalDialogue, EscOrQLeavesThePages) {
  TollanSession s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("3");
  ASSERT_TRUE(s.tmux.waitForText("Page 1 of 6")) << s.tmux.capture();
  s.type("x");
  ASSERT_TRUE(s.tmux.waitForText("Page 2 of 6")) << s.tmux.capture();
  s.tmux.sendKey("Escape");
  ASSERT_TRUE(s.waitForRow(11, kPrompt)) << s.tmux.capture();
  EXPECT_EQ(std::string::npos, s.tmux.capture().find("Page 2 of 6")) << s.tmux.capture();

  s.enter("1");
  ASSERT_TRUE(s.tmux.waitForText("Shown below is a list of stocks")) << s.tmux.capture();
  s.type("q");
  ASSERT_TRUE(s.waitForRow(11, kPrompt)) << s.tmux.capture();
  EXPECT_EQ(std::string::npos, s.tmux.capture().find("Enter 1,2,3, or 4")) << s.tmux.capture();
  s.quitAtMenu();
}

// Enter alone at both number questions charts the whole run; whatever is
// typed at the chart's footer ends it, and the chart does not move.
TEST(TerminalDialogue, EmptyAnswersChartTheWholeRunAndAnyLineEndsIt) {
  TollanSession s;
  copySample(s.dir, {"SPIN.ARM", "CC.ARM"});
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("2");
  ASSERT_TRUE(s.tmux.waitForText(kTickerPrompt)) << s.tmux.capture();
  s.enter("cc");
  ASSERT_TRUE(s.tmux.waitForText("HIT A KEY TO START THE PROGRAM.")) << s.tmux.capture();
  s.type("x");
  ASSERT_TRUE(s.tmux.waitForText("Next day: average price ")) << s.tmux.capture();
  s.type("x");
  ASSERT_TRUE(s.tmux.waitForText("(Q) TO QUIT")) << s.tmux.capture();
  s.enter();
  ASSERT_TRUE(s.tmux.waitForText("LAST RECORD NUMBER")) << s.tmux.capture();
  s.enter();
  ASSERT_TRUE(s.tmux.waitForText("OSCILLATOR PLOTTED")) << s.tmux.capture();
  s.enter("N");
  ASSERT_TRUE(s.tmux.waitForText("HIT ENTER TO CONTINUE")) << s.tmux.capture();
  // 452 days, of which the last 439 can be plotted: days 14 to 452.
  const std::string top = s.tmux.row(1);
  EXPECT_NE(std::string::npos, top.find("# 14")) << s.tmux.capture();
  EXPECT_NE(std::string::npos, top.find("REC# 452")) << s.tmux.capture();
  s.type("not just Enter");
  ASSERT_TRUE(s.tmux.waitFor([&] { return s.tmux.row(23).ends_with("not jus"); }))
      << s.tmux.capture();
  EXPECT_EQ(top, s.tmux.row(1));
  s.enter();
  ASSERT_TRUE(s.tmux.waitForText("(Q) TO QUIT")) << s.tmux.capture();
  EXPECT_EQ(std::string::npos, s.tmux.capture().find("Redo from start")) << s.tmux.capture();
  s.enter("q");
  ASSERT_TRUE(s.tmux.waitForText("PRINT THE GRAPH DATA?")) << s.tmux.capture();
  s.type("n");
  s.quitAtMenu();
}

// Keys typed while the terminal is too small wait until the screen shows.
TEST(TerminalDialogue, KeysTypedWhileTooSmallWaitForTheScreen) {
  TollanSession s;
  ASSERT_TRUE(s.start(60, 20));
  ASSERT_TRUE(s.tmux.waitForText("(now 60 x 20)")) << s.tmux.capture();
  s.enter("4");
  // A second resize shows only after the keys before it have been read.
  s.tmux.resize(70, 20);
  ASSERT_TRUE(s.tmux.waitForText("(now 70 x 20)")) << s.tmux.capture();
  EXPECT_EQ(std::string::npos, s.tmux.capture().find(kPrompt));
  EXPECT_FALSE(s.tmux.waitForExit(std::chrono::milliseconds(0)).has_value());
  // Shown at last, the menu takes the waiting 4 and Enter.
  s.tmux.resize(80, 25);
  EXPECT_EQ(0, s.tmux.waitForExit().value_or(-1)) << s.tmux.capture();
}

// An 80 x 24 terminal shows all 24 rows the programs write.
TEST(TerminalDialogue, EightyByTwentyFourShowsEveryScreen) {
  TollanSession s;
  ASSERT_TRUE(s.start(80, 24));
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  EXPECT_EQ(std::string::npos, s.tmux.capture().find("Please enlarge")) << s.tmux.capture();
  EXPECT_EQ("TOLLAN - THE NEXT-DAY STOCK PRICE PREDICTOR", s.tmux.row(4));
  EXPECT_EQ(kPrompt, s.tmux.row(11));
  EXPECT_EQ("upper and lower limits.", s.tmux.row(23));
  s.enter("3");
  for (int page = 1; page <= 5; ++page) {
    ASSERT_TRUE(s.tmux.waitForText("Page " + std::to_string(page) + " of 6")) << s.tmux.capture();
    s.type(" ");
  }
  // The last page fills row 24 too.
  ASSERT_TRUE(s.waitForRow(24, "PRESS ANY KEY TO CONTINUE.")) << s.tmux.capture();
  s.type(" ");
  s.tmux.resize(80, 23);
  ASSERT_TRUE(s.tmux.waitForText("Please enlarge the terminal to 80 x 24 (now 80 x 23)"))
      << s.tmux.capture();
  s.tmux.resize(80, 24);
  s.quitAtMenu();
}

// A terminal that cannot place its cursor gets the plain transcript.
TEST(TerminalDialogue, DumbTerminalShowsThePlainTranscript) {
  TollanSession s;
  ASSERT_TRUE(s.start(80, 40, "env TERM=dumb " + e2e::TmuxSession::quote(TOLLAN_BIN)));
  ASSERT_TRUE(s.tmux.waitForText(kPrompt)) << s.tmux.capture();
  s.enter("7");
  ASSERT_TRUE(s.tmux.waitForText("Enter 1,2,3, or 4")) << s.tmux.capture();
  // Line after line as printed: the typed answer once, and the complaint below it.
  std::istringstream lines(s.tmux.capture());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line.erase(line.find_last_not_of(' ') + 1));
  }
  std::size_t answer = 0;
  while (answer < rows.size() && rows[answer] != std::string(kPrompt) + "7") ++answer;
  ASSERT_LT(answer + 1, rows.size()) << s.tmux.capture();
  EXPECT_EQ("Enter 1,2,3, or 4", rows[answer + 1]);
  EXPECT_EQ("4. Quit this program.", rows[answer - 1]);
  EXPECT_EQ(std::string::npos, s.tmux.capture(true).find('\x1b')) << s.tmux.capture(true);
  s.enter("4");
  EXPECT_EQ(0, s.tmux.waitForExit().value_or(-1)) << s.tmux.capture();
}

// When Dorvane ends, one line of what it appended stays on the terminal.
TEST(TerminalDialogue, DorvaneLeavesALineOfWhatItAppended) {
  TollanSession s;
  ASSERT_TRUE(s.start(80, 25, DORVANE_BIN));
  ASSERT_TRUE(s.tmux.waitForText("TRADING DAYS TO BE APPENDED?")) << s.tmux.capture();
  s.enter("1");
  ASSERT_TRUE(s.tmux.waitForText("Enter the stock ticker symbol,")) << s.tmux.capture();
  s.enter("fmc");
  ASSERT_TRUE(s.tmux.waitForText("SALES VOLUME IN 100S")) << s.tmux.capture();
  s.enter("940714,23.25,23.5,23.125,23.375,987");
  ASSERT_EQ(0, s.tmux.waitForExit().value_or(-1)) << s.tmux.capture();
  // tmux's own line about the ended pane may push it into the pane's history.
  const std::string shown = s.tmux.output("capture-pane -p -S - -t main");
  EXPECT_NE(std::string::npos, shown.find("Appended 1 day to FMC.ARM, last date 940714.\n"))
      << shown;
  EXPECT_EQ(std::string::npos, shown.find("SALES VOLUME")) << shown;
}

}  // namespace
