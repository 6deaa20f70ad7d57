/*
 * Runs the information pages against a scripted keyboard and checks what was printed, what the
 * screen showed at each wait and what is left at the end. runPages plays the page keys and hands
 * back the driver, whose transcript and snapshots are compared with the layouts table and a list
 * of topics. Another test reads the machine's own screen once the program has ended. The last test
 * goes through tollanMain, so that a page key left unread would turn up as an answer to the menu.
 */
#include "predictor/infopages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "predictor/menu.h"
#include "tests/support/printed_pages.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;

using testing_support::printedPages;

struct Colours {
  int fg;
  int bg;
};

// In each row of the table one of pauseLine and lastTextEnd is empty. That tells the tests whether
// the pause has a line of its own or ends the last text line.
struct PageLayout {
  std::map<std::size_t, int> textWidths;  // width -> number of text lines
  std::string pauseLine;                  // the line after the text, as printed
  std::string_view lastTextEnd;           // where the last text line carries the pause
  // Where the cursor waits for the key, counted from 1. Page 5 prints 8 + 1 text lines and a pause
  // line, so the cursor waits in row 11.
  int cursorRow;
  int cursorColumn;
  Colours text;
  Colours rest;  // the colours the clear left in cells nothing was printed in
};

// One row per page, in page order. Page 6 fills 24 rows: 23 text lines and a pause line of 26 + 52
// = 78 characters. No new line follows it, so the cursor stays in column 79 of row 24.
const std::vector<PageLayout>& layouts() {
  static const std::vector<PageLayout> table = {
      {{{78, 23}}, "", "Press any key to continue.", 24, 1, {7, 0}, {15, 0}},
      {{{77, 1}, {78, 20}, {79, 1}}, "Press any key to continue.", "", 24, 1, {7, 0}, {7, 0}},
      {{{78, 22}}, "PRESS ANY KEY TO CONTINUE", "", 24, 1, {15, 0}, {7, 0}},
      {{{78, 21}}, "", "Press any key to continue.", 22, 1, {15, 0}, {15, 0}},
      {{{78, 8}, {44, 1}}, "Press any key to continue", "", 11, 1, {15, 0}, {15, 0}},
      {{{77, 1}, {78, 22}},
       std::string("PRESS ANY KEY TO CONTINUE.") + std::string(52, ' '),
       "",
       24,
       79,
       {0, 7},
       {15, 0}},
  };
  return table;
}

// Six pages, each ended by one of the keys; the menu leaves white on black.
ScriptedDriver runPages(std::string_view keys = "abcdef") {
  ScriptedDriver driver;
  driver.type(keys);
  int status = common::runProgram(
      driver, nullptr, "Tollan  ", +[] {
        common::setColours(15, 0);
        showInformation();
      });
  EXPECT_EQ(0, status);
  return driver;
}

TEST(InfoPages, EachPageHasItsLinesWidthsAndPauseText) {
  ScriptedDriver driver = runPages();
  // This must stop the test on failure, because the loop below indexes six pages.
  ASSERT_EQ(6u, driver.snapshots.size());
  EXPECT_FALSE(driver.exhausted);
  std::vector<std::vector<std::string>> pages = printedPages(driver);
  for (std::size_t page = 0; page < 6; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const PageLayout& layout = layouts()[page];
    // A copy, because the pause line is taken off before the widths are counted.
    std::vector<std::string> text = pages[page];
    if (!layout.pauseLine.empty()) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(layout.pauseLine, text.back());
      text.pop_back();
    }
    // Only the number of lines of each width is compared, so a failure does not say which line is
    // wrong.
    std::map<std::size_t, int> widths;
    for (const std::string& line : text) ++widths[line.size()];
    EXPECT_EQ(layout.textWidths, widths);
    if (!layout.lastTextEnd.empty()) {
      ASSERT_FALSE(text.empty());
      EXPECT_TRUE(text.back().ends_with(layout.lastTextEnd)) << text.back();
    }
  }
}

TEST(InfoPages, ScreenShowsEachPageFromTheTopInItsColours) {
  ScriptedDriver driver = runPages();
  ASSERT_EQ(6u, driver.snapshots.size());
  std::vector<std::vector<std::string>> pages = printedPages(driver);
  for (std::size_t page = 0; page < 6; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const PageLayout& layout = layouts()[page];
    // The screen as it stood while the program waited for the key that ends this page.
    const platform::TextScreen& screen = driver.snapshots[page].text;
    const std::vector<std::string>& lines = pages[page];
    EXPECT_EQ(layout.cursorRow, screen.row());
    EXPECT_EQ(layout.cursorColumn, screen.column());
    int wrongCells = 0;
    std::string firstWrong;
    for (int row = 1; row <= platform::kTextAreaRows; ++row) {
      for (int column = 1; column <= platform::kColumns; ++column) {
        // Rows and columns count from 1 but the strings from 0. The row test comes first so that
        // lines is not indexed past its end on a short page.
        bool printed = row <= static_cast<int>(lines.size()) &&
                       column <= static_cast<int>(lines[row - 1].size());
        char expected = printed ? lines[row - 1][column - 1] : ' ';
        Colours colours = printed ? layout.text : layout.rest;
        const platform::Cell& cell = screen.at(row, column);
        // A plain char may be signed, so the cast keeps codes above 127 from comparing as negative
        // numbers.
        if (cell.ch != static_cast<unsigned char>(expected) || cell.fg != colours.fg ||
            cell.bg != colours.bg) {
          // Only the first wrong cell is remembered, so a shifted page gives one failure instead
          // of one for each cell.
          if (wrongCells++ == 0)
            firstWrong = "row " + std::to_string(row) + " column " + std::to_string(column);
        }
      }
    }
    EXPECT_EQ(0, wrongCells) << "first at " << firstWrong;
  }
}

TEST(InfoPages, EachPageCarriesItsTopics) {
  struct Topic {
    std::size_t page;
    std::string_view text;
  };
  const Topic topics[] = {
      {1, "ex-dividend"},
      {1, "CONFIG.SYS"},
      {1, "6 variables and 9 cases"},
      {2, "case"},
      {2, "Sales volume"},
      {3, "%DIFF"},
      {3, "%SEE"},
      {4, "Ratio = %DIFF / %SEE"},
      {4, "Los!"},
      {4, "PSEE!"},
      {5, "oscillator"},
      {5, "-4"},
      {6, "Dorvane"},
      {6, "XYZ.ARM"},
      {6, "SPIN.ARM"},
  };
  ScriptedDriver driver = runPages();
  std::vector<std::vector<std::string>> pages = printedPages(driver);
  ASSERT_EQ(6u, pages.size());
  for (const Topic& topic : topics) {
    // The lines are joined with a line break between them, so a topic has to stand within one line
    // to be found.
    std::string joined;
    for (const std::string& line : pages[topic.page - 1]) joined += line + "\n";
    EXPECT_NE(std::string::npos, joined.find(topic.text)) << topic.page << ": " << topic.text;
  }
  // The rule is padded to 63 + 15 = 78 characters, the width of the text lines on page 1.
  const std::string dashes = std::string(63, '-') + std::string(15, ' ');
  EXPECT_EQ(1, std::count(pages[0].begin(), pages[0].end(), dashes));
}

TEST(InfoPages, ReturnsWithAClearScreenInWhiteOnBlack) {
  ScriptedDriver driver = runPages();
  // This is the live screen after the program has returned, not a snapshot, since no wait follows
  // the final clear.
  const platform::TextScreen& screen = platform::machine().screen();
  EXPECT_EQ(15, screen.fg());
  EXPECT_EQ(0, screen.bg());
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
  for (int row = 1; row <= platform::kTextAreaRows; ++row) {
    EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    // Page 6 prints on background 7, so a clear made before the colours are set back would show
    // here.
    EXPECT_EQ(0, screen.at(row, 80).bg) << row;
  }
}

// '~' stands for F1 and '^' for a shift key pressed alone.
void typePageKeys(ScriptedDriver& driver, std::string_view keys) {
  for (char key : keys) {
    if (key == '~') {
      driver.special(platform::scan::kF1);
    } else if (key == '^') {
      driver.modifier();
    } else {
      driver.type(std::string(1, key));
    }
  }
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches would count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(InfoPages, KeysThatEndPagesNeverReachTheMenu) {
  // Each string holds exactly six keys, one a page. Some contain digits, commas or line breaks
  // that the menu would take as an answer if a page left them unread.
  const std::string_view pageKeys[] = {"xxxxxx", "\n\n\n\n\n\n", "12 ,94", "~^~^~^", "4^4\n~4"};
  for (std::string_view keys : pageKeys) {
    SCOPED_TRACE(std::string(keys));
    ScriptedDriver driver;
    driver.type("3\n");
    typePageKeys(driver, keys);
    driver.type("4\n");
    EXPECT_EQ(0, common::runProgram(driver, nullptr, "Tollan  ", tollanMain));
    EXPECT_FALSE(driver.exhausted);
    // The closing "4" and its Enter must be the last events used. A page that took too many or too
    // few keys would upset this count.
    EXPECT_EQ(0u, driver.remainingEvents());
    // The menu asks once before choice 3 and once after the pages.
    EXPECT_EQ(2u, occurrences(driver.transcript, "What number will it be?---->"));
    EXPECT_EQ(0u, occurrences(driver.transcript, "Enter 1,2,3, or 4"));
    EXPECT_EQ(0u, occurrences(driver.transcript, "Redo from start"));
    EXPECT_EQ(std::string(80, ' '), platform::machine().screen().rowText(11));
  }
}

}  // namespace
}  // namespace predictor
