/*
 * Runs the listing of chart data against a scripted keyboard and a recording printer, and compares
 * what was shown and printed. listingOf builds a series with known values, runListing passes it
 * through common::runProgram, and linesOf splits the driver's transcript for comparison. The
 * scripts often hold a spare key, so that remainingEvents tells how many keys the listing took.
 * The last test uses the system printer and its file in a scratch directory.
 */
#include "predictor/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "platform/machine.h"
#include "platform/system_printer.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;

// Holds the series for the program body in runListing, which captures nothing and so can reach the
// data only through a global.
ChartData input;

// Days 1 to 9 of a run have no values; the others are set by formula, and
// days 12 to 14 hold the values whose forms the tests look at.
ChartData listingOf(std::int16_t recordCount) {
  ChartData in;
  in.ticker = "FMC";
  in.recordCount = recordCount;
  in.avgP = 0.0372f;
  // A count below 10 leaves every day within it undated, which the heading test relies on.
  for (int i = 10; i <= recordCount; ++i) {
    in.date[i] = static_cast<float>(940700 + i);
    in.price[i] = 20 + i * 0.125f;
    // Day 15 gets -0.25 (odd, 15 % 7 = 1), day 16 gets 0.50 and day 17 gets -0.75. With the price
    // 20 + 15 * 0.125 = 21.875, day 15 is listed as 21.88.
    in.pctDiff[i] = (i % 2 == 0 ? 1 : -1) * 0.25f * (i % 7);
  }
  // These are set whatever the count is; a shorter listing ends before it reaches them. Day 12
  // deliberately differs from the formula, which would give 940712 and 21.50.
  in.date[12] = 940714;
  in.price[12] = 23.4375f;
  in.pctDiff[12] = -1.2345f;
  // Two places stand before the point in ##.##, and the minus sign takes one, so -12.34 does not
  // fit and is listed with a leading %. The -5.25 of day 14 just fills the field.
  in.pctDiff[13] = -12.34f;
  in.pctDiff[14] = -5.25f;
  return in;
}

// Returns the exit status of the program: 0 after a normal end, 130 after an interrupt.
int runListing(const ChartData& in, ScriptedDriver& driver, platform::Printer* printer) {
  input = in;
  return common::runProgram(
      driver, printer, "Tollan  ", +[] { listChartData(input); });
}

// A last piece without a line end counts as a line, but a line end at the very end adds no empty
// one.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}

// Must equal the pause text of the listing, as the tests count the lines that match it whole.
const std::string kPause = "     HIT A KEY TO CONTINUE";

std::string rowOf(const platform::TextScreen& screen, int row) {
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased.
  std::string text = screen.rowText(row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(Listing, ScreenListingOfThirtyDays) {
  ScriptedDriver driver;
  // The s answers the question, a and b pass the pauses after days 15 and 30, c passes the last
  // pause, and the ! must be left over.
  driver.type("sabc!");
  EXPECT_EQ(0, runListing(listingOf(30), driver, nullptr));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(1u, driver.remainingEvents());
  std::vector<std::string> lines = linesOf(driver.transcript);
  // The question, three lines of title, 30 days, three pauses and the final clear.
  ASSERT_EQ(1u + 3u + 30u + 3u + 1u, lines.size());
  EXPECT_EQ("  PRINT TO SCREEN OR PRINTER? (S/P)", lines[0]);
  EXPECT_EQ("        CALCULATED DATA FROM STOCK PRICE PREDICTOR", lines[1]);
  EXPECT_EQ("      STOCK SYMBOL FMC  AVG.ERROR LEVEL  .0372 ", lines[2]);
  EXPECT_EQ("       #     DATE    AV. PRICE   PCT PREDICTED CHANGE", lines[3]);
  EXPECT_EQ("         1       0      0.00         0.00", lines[4]);
  // On the first page day d stands at index d + 3; the pause at 19 moves later days to d + 4, so
  // day 30 is at 34.
  EXPECT_EQ("        12  940714     23.44        -1.23", lines[15]);
  EXPECT_EQ("        13  940713     21.63        %-12.34", lines[16]);
  EXPECT_EQ("        14  940714     21.75        -5.25", lines[17]);
  EXPECT_EQ("        15  940715     21.88        -0.25", lines[18]);
  EXPECT_EQ(kPause, lines[19]);
  EXPECT_EQ("        16  940716     22.00         0.50", lines[20]);
  EXPECT_EQ("        30  940730     23.75         0.50", lines[34]);
  EXPECT_EQ(kPause, lines[35]);
  // Day 30 fills its page, so the page's pause and the closing pause follow each other directly.
  EXPECT_EQ(kPause, lines[36]);
  EXPECT_EQ("", lines[37]);  // the clear at the end
  EXPECT_EQ(3u, countOf(lines, kPause));
  // The screen is cleared after the last key; the key is taken.
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(std::string(80, ' '), platform::machine().text.rowText(row)) << row;
  EXPECT_FALSE(platform::machine().keyboard.hasKey());
}

TEST(Listing, PausesComeAfterEveryFifteenLines) {
  struct Case {
    std::int16_t days;
    std::size_t pauses;
  };
  // One pause for each full page and one at the end: 30 / 15 + 1 = 3, while 14 days or none give
  // only the last.
  const Case cases[] = {{15, 2}, {16, 2}, {14, 1}, {30, 3}, {0, 1}};
  for (const Case& c : cases) {
    ScriptedDriver driver;
    driver.type("S");
    EXPECT_EQ(0, runListing(listingOf(c.days), driver, nullptr));
    std::vector<std::string> lines = linesOf(driver.transcript);
    EXPECT_EQ(c.pauses, countOf(lines, kPause)) << c.days;
    // Every pause is a wait; the first wait is the S/P key.
    EXPECT_EQ(1 + c.pauses, driver.snapshots.size()) << c.days;
    if (c.days >= 15) {
      // At the first pause, the 15th line stands right above the pause line.
      const ScriptedDriver::Snapshot& first = driver.snapshots[1];
      // Cuts the transcript to what had been shown when the first pause began to wait; snapshot 0
      // belongs to the S/P question.
      std::vector<std::string> shown = linesOf(driver.transcript.substr(0, first.transcriptLength));
      ASSERT_GE(shown.size(), 2u);
      EXPECT_EQ(kPause, shown.back()) << c.days;
      // Ten characters cover the format's seven blanks and the three places of the day number.
      EXPECT_EQ("        15", shown[shown.size() - 2].substr(0, 10)) << c.days;
    }
  }
}

// Esc or Q at a pause ends the screen listing there, with the screen cleared
// as after its last pause.
TEST(Listing, EscOrQLeavesTheScreenListingAtAnyPause) {
  for (int leaveAt = 1; leaveAt <= 3; ++leaveAt) {
    for (const std::string leave : {"\x1b", "q", "Q"}) {
      SCOPED_TRACE("pause " + std::to_string(leaveAt) + ", key " + testing::PrintToString(leave));
      ScriptedDriver driver;
      // Blanks pass the pauses before the one under test. With 50 days there are three full pages
      // and still a day 46 that must not appear.
      driver.type("s" + std::string(leaveAt - 1, ' ') + leave + "!");
      EXPECT_EQ(0, runListing(listingOf(50), driver, nullptr));
      EXPECT_EQ(1u, driver.remainingEvents());
      const std::vector<std::string> lines = linesOf(driver.transcript);
      // The count also shows that leaving skips the closing pause, which would add one more.
      EXPECT_EQ(static_cast<std::size_t>(leaveAt), countOf(lines, kPause));
      const std::string lastListed = std::to_string(15 * leaveAt);
      const std::string notListed = std::to_string(15 * leaveAt + 1);
      // The row is found by its number alone; the blanks on both sides keep it from matching
      // digits elsewhere.
      EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                  return l.rfind("        " + lastListed + "  ", 0) == 0;
                }));
      EXPECT_EQ(lines.end(), std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                  return l.rfind("        " + notListed + "  ", 0) == 0;
                }));
      for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(std::string(80, ' '), platform::machine().text.rowText(row)) << row;
    }
  }
}

TEST(Listing, PrinterTakesOneLinePerDay) {
  ScriptedDriver driver;
  // The p chooses the printer, the line end answers the prompt and the blank ends the closing
  // pause.
  driver.type("p\n ");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(listingOf(20), driver, &printer));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(0u, driver.remainingEvents());
  ASSERT_EQ(1u, printer.headings.size());
  ASSERT_EQ(20u, printer.lines.size());
  EXPECT_EQ("   1       0      0.00         0.00", printer.lines[0]);
  EXPECT_EQ("  12  940714     23.44        -1.23", printer.lines[11]);
  EXPECT_EQ("  13  940713     21.63        %-12.34", printer.lines[12]);
  EXPECT_EQ("  14  940714     21.75        -5.25", printer.lines[13]);
  EXPECT_EQ("  20  940720     22.50         1.50", printer.lines[19]);
  std::vector<std::string> lines = linesOf(driver.transcript);
  ASSERT_EQ(4u, lines.size());
  // The question mark and blank come from the Question form of the prompt, not from its text.
  EXPECT_EQ("  TURN ON AND ADJUST THE PRINTER  HIT ENTER TO CONTINUE? ", lines[1]);
  EXPECT_EQ("  LISTING SENT TO the test", lines[2]);
  // The message stays until a key.
  EXPECT_EQ(kPause, lines[3]);
  // The question and the prompt take rows 1 and 2, so the message is on row 3 while the last wait
  // lasts.
  EXPECT_EQ("  LISTING SENT TO the test", rowOf(driver.snapshots.back().text, 3));
}

TEST(Listing, PricesOfThousandsStandWholeInTheirColumn) {
  ChartData in = listingOf(20);
  in.price[15] = 1435.31f;
  in.price[16] = 99999.99f;
  // The largest price a stock file holds, 100000 in single precision.
  in.price[17] = 99999.999f;
  ScriptedDriver screen;
  // Twenty days need two keys after the s: one at the pause after day 15 and one at the end.
  screen.type("s!!");
  EXPECT_EQ(0, runListing(in, screen, nullptr));
  std::vector<std::string> lines = linesOf(screen.transcript);
  ASSERT_LT(21u, lines.size());
  EXPECT_EQ("        14  940714     21.75        -5.25", lines[17]);
  EXPECT_EQ("        15  940715   1435.31        -0.25", lines[18]);
  // Index 19 is the pause after day 15, so day 16 follows at 20.
  EXPECT_EQ("        16  940716  99999.99         0.50", lines[20]);
  EXPECT_EQ("        17  940717 100000.00        -0.75", lines[21]);

  ScriptedDriver driver;
  driver.type("p\n ");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(in, driver, &printer));
  ASSERT_EQ(20u, printer.lines.size());
  EXPECT_EQ("  14  940714     21.75        -5.25", printer.lines[13]);
  EXPECT_EQ("  15  940715   1435.31        -0.25", printer.lines[14]);
  EXPECT_EQ("  16  940716  99999.99         0.50", printer.lines[15]);
  EXPECT_EQ("  17  940717 100000.00        -0.75", printer.lines[16]);
}

TEST(Listing, PrintedHeadingNamesTheTickerTimeAndDays) {
  // The time is passed in, so the whole heading can be compared; days 1 to 9 have no date and the
  // range starts with day 10.
  EXPECT_EQ("FMC GRAPH DATA, LISTED 1994-09-16 17:05:12, RECORDS 1 TO 20, DATES 940710 TO 940720",
            printedHeading(listingOf(20), 20, "1994-09-16 17:05:12"));
  // Without a dated day the dates are left out.
  EXPECT_EQ("FMC GRAPH DATA, LISTED t, RECORDS 1 TO 9", printedHeading(listingOf(9), 9, "t"));
  EXPECT_EQ("FMC GRAPH DATA, LISTED t, RECORDS 1 TO 0", printedHeading(listingOf(0), 0, "t"));

  ScriptedDriver driver;
  driver.type("p\n ");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(listingOf(20), driver, &printer));
  ASSERT_EQ(1u, printer.headings.size());
  // Here the time comes from the clock, so only its form can be checked.
  EXPECT_TRUE(std::regex_match(printer.headings[0],
                               std::regex("FMC GRAPH DATA, LISTED \\d{4}-\\d\\d-\\d\\d "
                                          "\\d\\d:\\d\\d:\\d\\d, RECORDS 1 TO 20, DATES "
                                          "940710 TO 940720")))
      << printer.headings[0];
}

TEST(Listing, AnyKeyButSSelectsThePrinter) {
  for (const char* key : {"P", "x", "\n"}) {
    ScriptedDriver driver;
    driver.type(key).type("\n ");
    platform::RecordingPrinter printer;
    EXPECT_EQ(0, runListing(listingOf(12), driver, &printer)) << key;
    EXPECT_FALSE(driver.exhausted) << key;
    EXPECT_EQ(12u, printer.lines.size()) << key;
  }
  ScriptedDriver driver;
  // A modifier event instead of a typed character also answers the question, and as it is not S it
  // leads to the printer.
  driver.modifier().type("\n ");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(listingOf(12), driver, &printer));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(12u, printer.lines.size());
}

// Status 130 is the usual 128 plus the number of SIGINT, 2. The three keys scripted after the
// interrupt must stay unread, which shows that no later wait was reached.
TEST(Listing, InterruptAtAnyWaitEndsTheListingWith130) {
  struct Case {
    const char* where;
    const char* keysBefore;
    bool reachesDay15;
  };
  const Case cases[] = {
      {"at the screen or printer question", "", false},
      {"at the first pause", "S", true},
      {"at the printer's enter", "P", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ScriptedDriver driver;
    driver.type(c.keysBefore).interrupt().type("\n\n\n");
    platform::RecordingPrinter printer;
    EXPECT_EQ(130, runListing(listingOf(30), driver, &printer));
    EXPECT_EQ(3u, driver.remainingEvents());
    EXPECT_TRUE(printer.lines.empty());
    const std::vector<std::string> lines = linesOf(driver.transcript);
    // Only the interrupt at the first pause comes after the first page was listed; in no case does
    // the second page begin.
    EXPECT_EQ(c.reachesDay15 ? 1u : 0u,
              countOf(lines, "        15  940715     21.88        -0.25"));
    EXPECT_EQ(0u, countOf(lines, "        16  940716     22.00         0.50"));
  }
}

TEST(Listing, PrinterFailureIsShownOnOneLine) {
  ScriptedDriver driver;
  driver.type("p\n ");
  platform::RecordingPrinter printer;
  printer.failing = true;
  EXPECT_EQ(0, runListing(listingOf(20), driver, &printer));
  std::vector<std::string> lines = linesOf(driver.transcript);
  // The message is the last line but one, above the pause. No line was accepted, so the count is 0
  // of 20.
  EXPECT_EQ("  PRINTER FAILED AFTER 0 OF 20 LINES: the test", lines.at(lines.size() - 2));
  EXPECT_EQ(kPause, lines.back());
  EXPECT_EQ(0u, driver.remainingEvents());

  ScriptedDriver noPrinter;
  // The keys are the same as with a printer, because the prompt to adjust it comes before the
  // check for one.
  noPrinter.type("p\n ");
  EXPECT_EQ(0, runListing(listingOf(20), noPrinter, nullptr));
  lines = linesOf(noPrinter.transcript);
  EXPECT_EQ("  NO PRINTER IS CONNECTED; NOTHING WAS PRINTED", lines.at(lines.size() - 2));
  EXPECT_EQ(kPause, lines.back());
  EXPECT_EQ(0u, noPrinter.remainingEvents());
}

std::optional<std::string> noQueue() { return std::nullopt; }

TEST(Listing, FilePrinterKeepsTheListingInPrinterTxt) {
  testing_support::ScratchDir dir;
  // With no queue reported, the listing goes to the printer file. One printer object serves both
  // listings, so the second must be added after the first.
  auto printer = platform::makeSystemPrinter(noQueue, {"false"});
  // Two listings one after the other, each with its heading and form feed.
  for (int listing = 0; listing < 2; ++listing) {
    ScriptedDriver driver;
    driver.type("p\n ");
    EXPECT_EQ(0, runListing(listingOf(14), driver, printer.get()));
    const std::vector<std::string> shown = linesOf(driver.transcript);
    EXPECT_EQ("  LISTING SENT TO PRINTER.TXT", shown.at(shown.size() - 2));
  }
  const std::vector<std::string> lines =
      testing_support::crlfLines(dir.read(platform::kPrinterFile));
  // Each listing takes a heading, 14 days and a form feed, 16 lines in all, so the second starts
  // at index 16 and day d stands at start + d.
  ASSERT_EQ(2u * (1 + 14 + 1), lines.size());
  for (std::size_t start : {0u, 16u}) {
    EXPECT_EQ(0u, lines[start].find("FMC GRAPH DATA, LISTED ")) << lines[start];
    // The heading is checked at its two ends because the time between them changes.
    EXPECT_TRUE(lines[start].ends_with(", RECORDS 1 TO 14, DATES 940710 TO 940714"));
    EXPECT_EQ("   1       0      0.00         0.00", lines[start + 1]);
    EXPECT_EQ("  12  940714     23.44        -1.23", lines[start + 12]);
    EXPECT_EQ("  14  940714     21.75        -5.25", lines[start + 14]);
    EXPECT_EQ("\f", lines[start + 15]);
  }

  testing_support::ScratchDir blocked;
  // A directory that already has the printer file's name keeps the file from being opened for
  // writing, so the listing fails before its first line.
  std::filesystem::create_directory(blocked.path() / platform::kPrinterFile);
  ScriptedDriver again;
  again.type("p\n ");
  EXPECT_EQ(0, runListing(listingOf(14), again, printer.get()));
  const std::vector<std::string> shown = linesOf(again.transcript);
  EXPECT_EQ("  PRINTER FAILED AFTER 0 OF 14 LINES: PRINTER.TXT", shown.at(shown.size() - 2));
}

}  // namespace
}  // namespace predictor
