/*
 * Plays tollan's paged texts in a tmux terminal of 80 by 25 and checks what stands on which row.
 * Both tests start at the menu, choose a text and press one key per page, each key only after its
 * page is on the screen, since a key sent too early could be taken by the page before. The menu
 * prompt marks the return, and choice 4 ends the program with status 0.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kPrompt = "What number will it be?---->";

struct Page {
  const char* shows;  // a text only this page has
  int row;            // the row it stands on
};

// Presses a key on each page in turn, after the page is on the screen.
void pageThrough(e2e::TmuxSession& tmux, std::initializer_list<Page> pages) {
  // A failed ASSERT_TRUE leaves only this function; the test itself goes on to its next wait for
  // the menu.
  for (const Page& page : pages) {
    SCOPED_TRACE(page.shows);
    ASSERT_TRUE(tmux.waitForText(page.shows)) << tmux.capture();
    EXPECT_NE(std::string::npos, tmux.row(page.row).find(page.shows)) << tmux.capture();
    EXPECT_EQ(std::string::npos, tmux.capture().find(kPrompt)) << tmux.capture();
    tmux.sendKeys("x");
  }
}

TEST(Pages, InformationAndStockTablePageThroughAndReturnToTheMenu) {
  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25));
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();

  tmux.sendKeys("3");
  tmux.sendKey("Enter");
  pageThrough(tmux, {{"Page 1 of 6", 1},
                     {"Page 2 of 6", 1},
                     {"Page 3 of 6", 1},
                     {"Page 4 of 6", 1},
                     {"Page 5 of 6", 1},
                     {"Page 6 of 6", 1}});
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  EXPECT_EQ("MENU OF CHOICES", tmux.row(6));
  EXPECT_EQ(kPrompt, tmux.row(11));

  tmux.sendKeys("1");
  tmux.sendKey("Enter");
  // These pages are told apart by a line of their own text, not by a page number.
  pageThrough(tmux, {{"Shown below is a list of stocks", 1},
                     {"Tic., Median, Ratio!", 10},
                     {"RDC  .08934, 0.951 'Contract drilling: aircraft services", 20}});
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  EXPECT_EQ(kPrompt, tmux.row(11));
  // That line answers a wrong choice, so its absence shows that the menu has not taken a paging
  // key as one.
  EXPECT_EQ(std::string::npos, tmux.capture().find("Enter 1,2,3, or 4")) << tmux.capture();

  tmux.sendKeys("4");
  tmux.sendKey("Enter");
  std::optional<int> status = tmux.waitForExit();
  // Without a value there is no status to read, so this must be ruled out first.
  ASSERT_TRUE(status.has_value()) << tmux.capture();
  EXPECT_EQ(0, *status);
}

TEST(Pages, LastInformationPageFillsTheTextAreaWithoutScrolling) {
  testing_support::ScratchDir dir;
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TOLLAN_BIN, dir.path().string(), 80, 25));
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  tmux.sendKeys("3");
  tmux.sendKey("Enter");
  for (int page = 1; page <= 5; ++page) {
    ASSERT_TRUE(tmux.waitForText("Page " + std::to_string(page) + " of 6")) << tmux.capture();
    tmux.sendKeys(" ");
  }
  ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO CONTINUE.")) << tmux.capture();
  // Scrolling by one line would push the heading off row 1 and move the closing line up from row
  // 24, so the two rows together show that the page fits.
  EXPECT_TRUE(tmux.row(1).starts_with("KEEPING THE DATA IN STEP")) << tmux.capture();
  EXPECT_EQ("PRESS ANY KEY TO CONTINUE.", tmux.row(24)) << tmux.capture();
  tmux.sendKeys(" ");
  ASSERT_TRUE(tmux.waitForText(kPrompt)) << tmux.capture();
  tmux.sendKeys("4");
  tmux.sendKey("Enter");
  std::optional<int> status = tmux.waitForExit();
  ASSERT_TRUE(status.has_value()) << tmux.capture();
  EXPECT_EQ(0, *status);
}

}  // namespace
