#include "predictor/listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "platform/machine.h"
#include "platform/system_printer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;

ChartData input;

// Days 1 to 9 of a run have no values; the others are set by formula, and
// days 12 to 14 hold the values whose forms the tests look at.
ChartData listingOf(std::int16_t recordCount) {
  ChartData in;
  in.ticker = "FMC";
  in.recordCount = recordCount;
  in.avgP = 0.0372f;
  for (int i = 10; i <= recordCount; ++i) {
    in.date[i] = static_cast<float>(940700 + i);
    in.price[i] = 20 + i * 0.125f;
    in.pctDiff[i] = (i % 2 == 0 ? 1 : -1) * 0.25f * (i % 7);
  }
  in.date[12] = 940714;
  in.price[12] = 23.4375f;
  in.pctDiff[12] = -1.2345f;
  in.pctDiff[13] = -12.34f;
  in.pctDiff[14] = -5.25f;
  return in;
}

int runListing(const ChartData& in, ScriptedDriver& driver, platform::Printer* printer) {
  input = in;
  return common::runProgram(
      driver, printer, "Tollan  ", +[] { listChartData(input); });
}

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

const std::string kPause = "     HIT A KEY TO CONTINUE";

TEST(Listing, ScreenListingOfThirtyDays) {
  ScriptedDriver driver;
  driver.type("sabc!");
  EXPECT_EQ(0, runListing(listingOf(30), driver, nullptr));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(1u, driver.remainingEvents());
  std::vector<std::string> lines = linesOf(driver.transcript);
  ASSERT_EQ(1u + 3u + 30u + 3u + 1u, lines.size());
  EXPECT_EQ("  PRINT TO SCREEN OR PRINTER? (S/P)", lines[0]);
  EXPECT_EQ("        CALCULATED DATA FROM STOCK PRICE PREDICTOR", lines[1]);
  EXPECT_EQ("      STOCK SYMBOL FMC  AVG.ERROR LEVEL  .0372 ", lines[2]);
  EXPECT_EQ("       #     DATE    AV. PRICE   PCT PREDICTED CHANGE", lines[3]);
  EXPECT_EQ("         1       0      0.00         0.00", lines[4]);
  EXPECT_EQ("        12  940714     23.44        -1.23", lines[15]);
  EXPECT_EQ("        13  940713     21.63        %-12.34", lines[16]);
  EXPECT_EQ("        14  940714     21.75        -5.25", lines[17]);
  EXPECT_EQ("        15  940715     21.88        -0.25", lines[18]);
  EXPECT_EQ(kPause, lines[19]);
  EXPECT_EQ("        16  940716     22.00         0.50", lines[20]);
  EXPECT_EQ("        30  940730     23.75         0.50", lines[34]);
  EXPECT_EQ(kPause, lines[35]);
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
      std::vector<std::string> shown = linesOf(driver.transcript.substr(0, first.transcriptLength));
      ASSERT_GE(shown.size(), 2u);
      EXPECT_EQ(kPause, shown.back()) << c.days;
      EXPECT_EQ("        15", shown[shown.size() - 2].substr(0, 10)) << c.days;
    }
  }
}

TEST(Listing, PrinterTakesOneLinePerDay) {
  ScriptedDriver driver;
  driver.type("p\n");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(listingOf(20), driver, &printer));
  EXPECT_FALSE(driver.exhausted);
  ASSERT_EQ(20u, printer.lines.size());
  EXPECT_EQ("   1       0      0.00         0.00", printer.lines[0]);
  EXPECT_EQ("  12  940714     23.44        -1.23", printer.lines[11]);
  EXPECT_EQ("  13  940713     21.63        %-12.34", printer.lines[12]);
  EXPECT_EQ("  14  940714     21.75        -5.25", printer.lines[13]);
  EXPECT_EQ("  20  940720     22.50         1.50", printer.lines[19]);
  std::vector<std::string> lines = linesOf(driver.transcript);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("  TURN ON AND ADJUST THE PRINTER  HIT ENTER TO CONTINUE? ", lines[1]);
  EXPECT_EQ("  LISTING SENT TO the test", lines[2]);
}

TEST(Listing, AnyKeyButSSelectsThePrinter) {
  for (const char* key : {"P", "x", "\n"}) {
    ScriptedDriver driver;
    driver.type(key).type("\n");
    platform::RecordingPrinter printer;
    EXPECT_EQ(0, runListing(listingOf(12), driver, &printer)) << key;
    EXPECT_FALSE(driver.exhausted) << key;
    EXPECT_EQ(12u, printer.lines.size()) << key;
  }
  ScriptedDriver driver;
  driver.modifier().type("\n");
  platform::RecordingPrinter printer;
  EXPECT_EQ(0, runListing(listingOf(12), driver, &printer));
  EXPECT_FALSE(driver.exhausted);
  EXPECT_EQ(12u, printer.lines.size());
}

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
    EXPECT_EQ(c.reachesDay15 ? 1u : 0u,
              countOf(lines, "        15  940715     21.88        -0.25"));
    EXPECT_EQ(0u, countOf(lines, "        16  940716     22.00         0.50"));
  }
}

TEST(Listing, PrinterFailureIsShownOnOneLine) {
  ScriptedDriver driver;
  driver.type("p\n");
  platform::RecordingPrinter printer;
  printer.failing = true;
  EXPECT_EQ(0, runListing(listingOf(20), driver, &printer));
  std::vector<std::string> lines = linesOf(driver.transcript);
  EXPECT_EQ("  PRINTER FAILED AFTER 0 OF 20 LINES: the test", lines.back());

  ScriptedDriver noPrinter;
  noPrinter.type("p\n");
  EXPECT_EQ(0, runListing(listingOf(20), noPrinter, nullptr));
  EXPECT_EQ("  NO PRINTER IS CONNECTED; NOTHING WAS PRINTED", linesOf(noPrinter.transcript).back());
}

std::optional<std::string> noQueue() { return std::nullopt; }

TEST(Listing, FilePrinterKeepsTheListingInPrinterTxt) {
  testing_support::ScratchDir dir;
  auto printer = platform::makeSystemPrinter(noQueue, {"false"});
  ScriptedDriver driver;
  driver.type("p\n");
  EXPECT_EQ(0, runListing(listingOf(14), driver, printer.get()));
  std::string file = dir.read(platform::kPrinterFile);
  std::size_t lineEnds = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
    ++lineEnds;
  EXPECT_EQ(14u, lineEnds);
  EXPECT_EQ(0u, file.find("   1       0      0.00         0.00\r\n"));
  EXPECT_NE(std::string::npos, file.find("\r\n  12  940714     23.44        -1.23\r\n"));
  const std::string last = "  14  940714     21.75        -5.25\r\n";
  EXPECT_EQ(file.size() - last.size(), file.rfind(last));
  EXPECT_EQ("  LISTING SENT TO PRINTER.TXT", linesOf(driver.transcript).back());

  testing_support::ScratchDir blocked;
  std::filesystem::create_directory(blocked.path() / platform::kPrinterFile);
  ScriptedDriver again;
  again.type("p\n");
  EXPECT_EQ(0, runListing(listingOf(14), again, printer.get()));
  EXPECT_EQ("  PRINTER FAILED AFTER 0 OF 14 LINES: PRINTER.TXT", linesOf(again.transcript).back());
}

}  // namespace
}  // namespace predictor
