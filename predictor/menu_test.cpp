/*
 * Runs the whole program on a scripted keyboard and checks what it leaves behind: the exit status,
 * the screen snapshots taken at the waits for keys, the transcript of shown text and the events
 * not yet read. A test types its entire script before calling runTollan, because that call returns
 * only when the program has ended. Screens during the run come from the driver's snapshots, the
 * final one from platform::machine().
 */
#include "predictor/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program.h"
#include "platform/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;
using platform::TextScreen;

// The tests hold their own copies of the menu's texts, so a change of wording in the menu must be
// repeated here. The prompt is 28 characters long, which puts the waiting cursor in column 29.
constexpr char kPrompt[] = "What number will it be?---->";
constexpr char kComplaint[] = "Enter 1,2,3, or 4";

int runTollan(ScriptedDriver& driver) {
  return common::runProgram(driver, nullptr, "Tollan  ", tollanMain);
}

// The row without its trailing blanks. For a blank row find_last_not_of gives npos, and npos + 1
// wraps to 0, so the result is the empty string.
std::string rowOf(const TextScreen& screen, int row) {
  std::string text = screen.rowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A text shorter than `start` compares unequal, so it gives false without a length check.
bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The screen at the wait for the first key of answer number `answer` (from 0)
// when each answer is one key followed by Enter.
const TextScreen& screenAtAnswer(const ScriptedDriver& driver, std::size_t answer) {
  // Each answer takes two waits, one for its key and one for Enter, so answer 2 begins at snapshot
  // 4. An index past the last snapshot throws.
  return driver.snapshots.at(answer * 2).text;
}

// Both column bounds are inclusive, and blank cells are checked too, so this also shows how far a
// filled line reaches.
void expectColours(const TextScreen& screen, int row, int fromColumn, int toColumn, int fg,
                   int bg) {
  for (int column = fromColumn; column <= toColumn; ++column) {
    EXPECT_EQ(fg, screen.at(row, column).fg) << "row " << row << " column " << column;
    EXPECT_EQ(bg, screen.at(row, column).bg) << "row " << row << " column " << column;
  }
}

TEST(Menu, StartUpScreenRowsAndColours) {
  testing_support::ScratchDir dir;
  ScriptedDriver driver;
  // The snapshot for answer 0 is taken before the 4 is read, so it shows the untouched start-up
  // screen; the 4 only ends the run.
  driver.type("4\n");
  EXPECT_EQ(0, runTollan(driver));
  const TextScreen& screen = screenAtAnswer(driver, 0);

  for (int row = 1; row <= 2; ++row) {
    EXPECT_FALSE(rowOf(screen, row).empty()) << "row " << row;
    EXPECT_LE(rowOf(screen, row).size(), 77u) << "row " << row;
    // All 80 columns can be checked here because the screen was cleared in the same colours, 7 on
    // 0. The reversed rows below are filled only to column 77.
    expectColours(screen, row, 1, 80, 7, 0);
  }
  std::string row2 = rowOf(screen, 2);
  std::string closing = "Used data(yymmdd) from 940714 to 940916 inclusive.";
  // Must stop the test on failure: with a shorter row the unsigned subtraction below would wrap
  // and substr would throw.
  ASSERT_GE(row2.size(), closing.size());
  EXPECT_EQ(closing, row2.substr(row2.size() - closing.size()));

  EXPECT_EQ("THIS PROGRAM IT WILL PREDICT THE NEXT-DAY PRICE OF ANY STOCK ANYWHERE.",
            rowOf(screen, 3));
  for (int row = 3; row <= 5; ++row) {
    EXPECT_FALSE(rowOf(screen, row).empty()) << "row " << row;
    EXPECT_LE(rowOf(screen, row).size(), 77u) << "row " << row;
    expectColours(screen, row, 1, 77, 0, 7);
    // The first column past the fill still has the black background of the cleared screen.
    EXPECT_EQ(0, screen.at(row, 78).bg) << "row " << row;
  }

  const char* const menu[] = {
      "MENU OF CHOICES",
      "1. STOCK TICKER SYMBOLS AND P VALUES FOR 206 CASES OF OUTPUT DATA.",
      "2. ENTER THE STOCK TICKER SYMBOL AND RUN THE PROGRAM.",
      "3. Information about this program.",
      "4. Quit this program.",
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(menu[i], rowOf(screen, 6 + i));
    expectColours(screen, 6 + i, 1, 77, 15, 0);
  }

  EXPECT_EQ(kPrompt, rowOf(screen, 11));
  expectColours(screen, 11, 1, 28, 15, 0);
  EXPECT_EQ(11, screen.row());
  EXPECT_EQ(29, screen.column());
  // Row 12 is kept for the complaint and must be blank before the first answer.
  EXPECT_EQ("", rowOf(screen, 12));
  EXPECT_EQ("", rowOf(screen, 13));

  for (int row = 14; row <= 23; ++row) {
    EXPECT_FALSE(rowOf(screen, row).empty()) << "row " << row;
    EXPECT_LE(rowOf(screen, row).size(), 77u) << "row " << row;
    expectColours(screen, row, 1, 77, 15, 0);
  }
  EXPECT_TRUE(startsWith(rowOf(screen, 14), "Please read the program information (selection 3)"));
  EXPECT_EQ("", rowOf(screen, 24));
  EXPECT_EQ("", rowOf(screen, 25));
}

// Two wrong answers in a row show that the redrawn menu neither wipes the complaint nor moves down
// the screen.
TEST(Menu, WrongChoiceComplainsOnRow12AndTheComplaintStays) {
  testing_support::ScratchDir dir;
  ScriptedDriver driver;
  driver.type("7\n9\n4\n");
  EXPECT_EQ(0, runTollan(driver));
  // Starts at 1, since answer 0 is awaited before anything wrong has been typed.
  for (std::size_t answer = 1; answer <= 2; ++answer) {
    SCOPED_TRACE(answer);
    const TextScreen& screen = screenAtAnswer(driver, answer);
    EXPECT_EQ(kComplaint, rowOf(screen, 12));
    EXPECT_EQ("MENU OF CHOICES", rowOf(screen, 6));
    EXPECT_EQ("4. Quit this program.", rowOf(screen, 10));
    // Only the start is compared, as the row may still hold the previous answer behind the prompt.
    EXPECT_TRUE(startsWith(rowOf(screen, 11), kPrompt));
    EXPECT_EQ(11, screen.row());
    EXPECT_EQ(29, screen.column());
    EXPECT_TRUE(startsWith(rowOf(screen, 14), "Please read the program information"));
    EXPECT_EQ("THIS PROGRAM IT WILL PREDICT THE NEXT-DAY PRICE OF ANY STOCK ANYWHERE.",
              rowOf(screen, 3));
  }
  EXPECT_FALSE(driver.exhausted);
}

// One answer, typed without its Enter, and what the menu must make of it.
struct AnswerCase {
  const char* typed;
  bool complaint;
  const char* shown;  // a text the answer's choice brings to the screen, or null
  int status;         // 1 when the script runs out in the middle of the choice's dialogue
};

// Equality is numeric, not textual: 1.0 and 3.00 select like 1 and 3, while 1.5 is not rounded to
// a choice. An empty answer is treated like 0.
const AnswerCase kAnswerCases[] = {
    {"", true, nullptr, 0},
    {"0", true, nullptr, 0},
    {"1.5", true, nullptr, 0},
    {"-1", true, nullptr, 0},
    {"5", true, nullptr, 0},
    {"1.0", false, "Shown below is a list of stocks", 0},
    {"1", false, "Shown below is a list of stocks", 0},
    {"2.0", false, "Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol. ", 1},
    {"2", false, "Enter one(FMC, GHV, CNF, SHN, LIT, DGN) stock ticker symbol. ", 1},
    {"3", false, "TOLLAN PROGRAM INFORMATION", 0},
    {"3.00", false, "TOLLAN PROGRAM INFORMATION", 0},
};

TEST(Menu, AnswersDispatchOnExactEquality) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(std::string("answer \"") + c.typed + "\"");
    testing_support::ScratchDir dir;
    ScriptedDriver driver;
    driver.type(std::string(c.typed) + "\n");
    // The script runs out at the next prompt, which ends the program: normally
    // at the menu, cut short at the ticker prompt.
    EXPECT_EQ(c.status, runTollan(driver));
    EXPECT_TRUE(driver.exhausted);
    // Checks both directions: a valid choice must never have shown the complaint, even if a later
    // screen covered it.
    EXPECT_EQ(c.complaint, driver.transcript.find(kComplaint) != std::string::npos);
    if (c.complaint) {
      EXPECT_EQ(kComplaint, rowOf(platform::machine().text, 12));
    }
    if (c.shown != nullptr) {
      EXPECT_NE(std::string::npos, driver.transcript.find(c.shown));
    }
  }
}

// Text that is no number is refused inside the input call, so runMenu gets no value and neither
// redraws nor complains; the new prompt lands on row 14, over the warning.
TEST(Menu, NonNumericAnswerIsRedoFromStart) {
  testing_support::ScratchDir dir;
  ScriptedDriver driver;
  driver.type("abc\n4\n");
  EXPECT_EQ(0, runTollan(driver));
  // The keys a, b, c and Enter use snapshots 0 to 3, so number 4 is the wait after the refusal.
  const TextScreen& screen = driver.snapshots.at(4).text;
  EXPECT_EQ(std::string(kPrompt) + "abc", rowOf(screen, 11));
  EXPECT_EQ("", rowOf(screen, 12));
  EXPECT_TRUE(startsWith(rowOf(screen, 13), "Redo from start"));
  EXPECT_TRUE(startsWith(rowOf(screen, 14), kPrompt));
  EXPECT_EQ(14, screen.row());
  EXPECT_EQ(29, screen.column());
  EXPECT_EQ(std::string::npos, driver.transcript.find(kComplaint));
  EXPECT_FALSE(driver.exhausted);
}

// Esc or Q at any page of the information pages or the stock table goes back
// to the menu at once; the key does not reach the menu's prompt.
TEST(Menu, EscOrQLeavesThePagesAtAnyPage) {
  struct Case {
    const char* choice;
    std::vector<std::string> pages;  // a text that only page 1, 2, ... shows
  };
  const Case cases[] = {
      {"3",
       {"Page 1 of 6", "Page 2 of 6", "Page 3 of 6", "Page 4 of 6", "Page 5 of 6", "Page 6 of 6"}},
      {"1", {"Shown below is a list of stocks", "Tic., Median, Ratio!", "RDC  .08934"}},
  };
  for (const Case& c : cases) {
    for (std::size_t leaveAt = 1; leaveAt <= c.pages.size(); ++leaveAt) {
      for (const std::string leave : {"\x1b", "q", "Q"}) {
        SCOPED_TRACE(std::string(c.choice) + ", page " + std::to_string(leaveAt) + ", key " +
                     testing::PrintToString(leave));
        testing_support::ScratchDir dir;
        ScriptedDriver driver;
        // Each x turns one page. Leaving choice 3 at page 3 with q types "3", Enter, "xxq", then
        // "4" and Enter.
        driver.type(std::string(c.choice) + "\n" + std::string(leaveAt - 1, 'x') + leave + "4\n");
        EXPECT_EQ(0, runTollan(driver));
        EXPECT_FALSE(driver.exhausted);
        EXPECT_EQ(0u, driver.remainingEvents());
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
          // Pages count from 0 here, so page < leaveAt holds for the pages up to the one left;
          // later ones must be absent from the transcript.
          EXPECT_EQ(page < leaveAt, driver.transcript.find(c.pages[page]) != std::string::npos)
              << c.pages[page];
        }
        // Back at the menu on a cleared screen in white on black, as after the last page.
        const TextScreen& menu = driver.snapshots.back().text;
        // The last snapshot is the wait for Enter after the 4. A leaving key that reached the
        // prompt would show before the 4.
        EXPECT_EQ(std::string(kPrompt) + "4", rowOf(menu, 11));
        // The banner is not drawn again after the pages have cleared it.
        EXPECT_EQ("", rowOf(menu, 1));
        EXPECT_EQ(15, menu.at(6, 1).fg);
        EXPECT_EQ(std::string::npos, driver.transcript.find(kComplaint));
      }
    }
  }
}

// The script goes on after the 4 to show that nothing more is read: the 7 and its Enter stay as
// the two remaining events.
TEST(Menu, ChoiceFourClearsTheScreenAndEndsAtOnce) {
  testing_support::ScratchDir dir;
  ScriptedDriver driver;
  driver.type("4\n7\n");
  EXPECT_EQ(0, runTollan(driver));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(2u, driver.remainingEvents());
  const TextScreen& screen = platform::machine().text;
  for (int row = 1; row <= 24; ++row) EXPECT_EQ("", rowOf(screen, row)) << "row " << row;
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
}

}  // namespace
}  // namespace predictor
