/*
 * Runs the stock table under a scripted driver and checks the text, cursor and colours it leaves.
 * The fixture types one key a page, then keeps a snapshot of each page's screen and the lines
 * printed on it. Small parsers turn those lines back into fields, so that the list on page one can
 * be checked against the rated rows on pages two and three. The last test goes through the whole
 * menu program instead, to show that the keys that end pages are used up there.
 */
#include "predictor/stocktable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "platform/machine.h"
#include "predictor/menu.h"
#include "tests/support/printed_pages.h"
#include "tests/support/scripted_driver.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;

using testing_support::printedPages;

// A 77-wide line with each text at its column.
std::string at(std::vector<std::pair<int, std::string>> fields) {
  // Columns count from 1, so {59, "AMR"} fills indexes 58 to 60. The line stays 77 wide only while
  // each text ends by column 77, since a longer one would lengthen it.
  std::string line(77, ' ');
  for (const auto& [column, text] : fields) line.replace(column - 1, text.size(), text);
  return line;
}

std::string withoutTrailingBlanks(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A list row split at the columns of its four fields: each field starts at its
// column and leaves a blank before the next one.
struct ListRow {
  std::string leftName, leftTicker, rightName, rightTicker;
  std::string misplaced;  // empty when every field stands at its column
};

ListRow listRow(const std::string& line) {
  // The fifth entry is no field but the end of the line, one past column 77. The differences give
  // the widths 26, 6, 26 and 19.
  const int columns[] = {1, 27, 33, 59, 78};
  std::string fields[4];
  ListRow row;
  for (int i = 0; i < 4; ++i) {
    const std::string part = line.substr(columns[i] - 1, columns[i + 1] - columns[i]);
    fields[i] = withoutTrailingBlanks(part);
    // A leading blank means that the text starts too far right; a last character that is not blank
    // means that it runs into the next field. The fourth field has no neighbour, so only its start
    // is checked. The line is expected to be 77 wide.
    if ((!fields[i].empty() && part.front() == ' ') || (i < 3 && part.back() != ' '))
      row.misplaced += "field " + std::to_string(i + 1) + " ";
  }
  row.leftName = fields[0];
  row.leftTicker = fields[1];
  row.rightName = fields[2];
  row.rightTicker = fields[3];
  return row;
}

// A line of the rated table: the ticker in a field of five, then the median p,
// the ratio and the description.
struct RatedRow {
  std::string ticker;
  double medianP = 0;
  std::string ratio, description;
};

std::optional<RatedRow> ratedRow(const std::string& line) {
  // The description must begin and end with a nonblank character, so the line's padding has to be
  // trimmed before the match.
  static const std::regex layout(R"(([A-Z]{1,4}) *(\.\d{5}), (\d\.\d{3}) '(\S.*\S))");
  std::smatch match;
  const std::string text = withoutTrailingBlanks(line);
  // The width is taken from the untrimmed line. The pattern allows any number of blanks after the
  // ticker, so the position check is what holds p to index 5: "FMC" with two blanks and "INTC"
  // with one both pass.
  if (line.size() != 77 || !std::regex_match(text, match, layout) || match.position(2) != 5)
    return std::nullopt;
  return RatedRow{match[1], std::stod(match[2]), match[3], match[4]};
}

// The rated lines of pages two and three, in the order shown.
std::vector<std::string> ratedLines(const std::vector<std::vector<std::string>>& pages) {
  // Page two opens with nine lines of explanation and two of headings, and both pages end with the
  // pause line. That leaves 23 - 11 - 1 = 11 rows and 21 - 1 = 20 rows, 31 in all.
  std::vector<std::string> lines(pages[1].begin() + 11, pages[1].end() - 1);
  lines.insert(lines.end(), pages[2].begin(), pages[2].end() - 1);
  return lines;
}

// Ends pages one and two. Page three closes with a shorter text, without the full stop or the
// padding to 77.
const std::string kPause = at({{1, "PRESS ANY KEY TO CONTINUE."}});

// Three pages, each ended by one key. The test starts in colours of its own to
// show that the pages keep whatever colours they find.
ScriptedDriver runTable() {
  ScriptedDriver driver;
  // None of these keys is Esc or Q, so each one ends just its own page.
  driver.type("abc");
  int status = common::runProgram(
      driver, nullptr, "Tollan  ", +[] {
        common::setColours(14, 1);
        showStockTable();
      });
  // An ASSERT here would not compile, because it returns without a value and this function returns
  // the driver.
  EXPECT_EQ(0, status);
  return driver;
}

class StockTable : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = runTable();
    // A fatal failure in SetUp keeps the test body from running, so screen() can index the
    // snapshots without a check of its own.
    ASSERT_EQ(3u, driver_.snapshots.size());
    pages_ = printedPages(driver_);
  }
  // Pages count from 1 here but from 0 in pages_, so screen(1) belongs to pages_[0].
  const platform::TextScreen& screen(int page) const { return driver_.snapshots[page - 1].text; }
  ScriptedDriver driver_;
  std::vector<std::vector<std::string>> pages_;
};

TEST_F(StockTable, FirstPageListsTheStocksAtTheirColumns) {
  const std::vector<std::string> heading = {
      at({{1, "Shown below is a list of stocks & their stock ticker symbols."}}),
      at({{1, "Please write down the stock ticker symbol of the stock in which"}}),
      at({{1, "you are interested."}}),
      at({{1, "NAME OF STOCK"}, {24, "TICKER"}, {33, "NAME OF STOCK"}, {59, "TICKER"}}),
      at({{24, "SYMBOL"}, {59, "SYMBOL"}}),
  };
  // Five heading lines, 17 rows and the pause line make 23.
  ASSERT_EQ(heading.size() + 17 + 1, pages_[0].size());
  EXPECT_EQ(heading, std::vector<std::string>(pages_[0].begin(), pages_[0].begin() + 5));
  EXPECT_EQ(kPause, pages_[0].back());

  // Read row by row, left before right, the tickers stand in alphabetical order.
  std::vector<std::string> tickers;
  for (int i = 5; i < 5 + 17; ++i) {
    SCOPED_TRACE(pages_[0][i]);
    ASSERT_EQ(77u, pages_[0][i].size());
    const ListRow row = listRow(pages_[0][i]);
    EXPECT_EQ("", row.misplaced);
    // The left half may be missing, but then both its name and its ticker must be.
    EXPECT_EQ(row.leftName.empty(), row.leftTicker.empty());
    EXPECT_FALSE(row.rightName.empty());
    EXPECT_FALSE(row.rightTicker.empty());
    for (const std::string& ticker : {row.leftTicker, row.rightTicker}) {
      if (ticker.empty()) continue;
      EXPECT_TRUE(std::regex_match(ticker, std::regex("[A-Z]{1,4}"))) << ticker;
      tickers.push_back(ticker);
    }
  }
  // 17 rows of two halves, less the empty left half of the first row: 34 - 1 = 33.
  EXPECT_EQ(33u, tickers.size());
  // Equal neighbours count as sorted, which lets the stock that is listed twice pass.
  EXPECT_TRUE(std::is_sorted(tickers.begin(), tickers.end()));

  // The first row has only its right half; the one-letter ticker and the last row.
  EXPECT_EQ(at({{33, "AMR Corp"}, {59, "AMR"}}), pages_[0][5]);
  EXPECT_EQ(at({{1, "US Air Group"}, {27, "U"}, {33, "UAL Corp"}, {59, "UAL"}}), pages_[0][20]);
  EXPECT_EQ(at({{1, "Varity Corp"}, {27, "VAT"}, {33, "Wal-Mart Stores"}, {59, "WMT"}}),
            pages_[0][21]);
  // Screen rows count from 1, so row 6 shows pages_[0][5], and the row 17 read next shows
  // pages_[0][16].
  EXPECT_EQ(std::string(32, ' ') + "AMR Corp", screen(1).rowText(6).substr(0, 40));
  EXPECT_EQ("Nucor Corp                NUE   Promus Cos                PRI",
            screen(1).rowText(17).substr(0, 61));
}

TEST_F(StockTable, SecondPageExplainsAndShowsTheFirstElevenRows) {
  ASSERT_EQ(23u, pages_[1].size());
  std::string explanation;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(77u, pages_[1][i].size()) << i;
    explanation += pages_[1][i] + " ";
  }
  std::size_t place = 0;
  for (std::string_view point :
       {"median of 206 p", "E(0),H(1)", "E(8),H(9)", "E(x)", "H(x+1)", "nine cases",
        "average of 206", "Ratio!", "High values of Ratio!", "% standard error", "%Diff"}) {
    // Each search starts where the last phrase was found, so the phrases must come in this order.
    // A missing phrase leaves the place as it was, and the later ones are still looked for.
    std::size_t found = explanation.find(point, place);
    EXPECT_NE(std::string::npos, found) << point;
    if (found != std::string::npos) place = found;
  }
  EXPECT_EQ(
      at({{1, "Tic., Median, Ratio! = Avg (Absolute %Diff.)/(% std. error of the estimate)."}}),
      pages_[1][9]);
  EXPECT_EQ(at({{1, "sym   p"}}), pages_[1][10]);
  EXPECT_EQ(at({{1, "FMC  .00932, 1.010 'Machinery & chemicals"}}), pages_[1][11]);
  EXPECT_EQ(at({{1, "HD   .02321, 1.006 'Building materials, home improvement structures"}}),
            pages_[1][17]);
  EXPECT_EQ(at({{1, "ISS  .03229, 1.137 'Manufacturer/retailer, consumer products"}}),
            pages_[1][21]);
  EXPECT_EQ(kPause, pages_[1][22]);
}

TEST_F(StockTable, ThirdPageShowsTheRestAndAShortPause) {
  ASSERT_EQ(21u, pages_[2].size());
  EXPECT_EQ(at({{1, "U    .03470, 1.050 'Holding co.: major airline carrier"}}), pages_[2][0]);
  EXPECT_EQ(at({{1, "INTC .04627, 1.044 'Semiconductor memory circuits"}}), pages_[2][8]);
  EXPECT_EQ(at({{1, "MAT  .05904, 0.848 'Design, manufacturing, &  marketing of toys"}}),
            pages_[2][15]);
  EXPECT_EQ(at({{1, "RDC  .08934, 0.951 'Contract drilling: aircraft services"}}), pages_[2][19]);
  EXPECT_EQ("PRESS ANY KEY TO CONTINUE", pages_[2][20]);
}

TEST_F(StockTable, RatedStocksAreInTheirLayoutByAscendingMedianP) {
  const std::vector<std::string> lines = ratedLines(pages_);
  ASSERT_EQ(31u, lines.size());
  std::vector<RatedRow> rows;
  for (const std::string& line : lines) {
    std::optional<RatedRow> row = ratedRow(line);
    // Stops at a line that does not parse, before the empty optional would be read.
    ASSERT_TRUE(row) << line;
    rows.push_back(*row);
  }
  // The comparison is strict, so two stocks with the same median p would fail too.
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(rows[i - 1].medianP, rows[i].medianP) << rows[i].ticker;
}

TEST_F(StockTable, EveryListedStockButNucorIsRatedOnce) {
  std::set<std::string> listed;
  for (int i = 5; i < 5 + 17; ++i) {
    const ListRow row = listRow(pages_[0][i]);
    if (!row.leftTicker.empty()) listed.insert(row.leftTicker);
    listed.insert(row.rightTicker);
  }
  // The set holds NUE once although the page lists it twice, so one erase takes the 33 listings
  // down to 31 tickers.
  listed.erase("NUE");
  // A multiset keeps repeats, so a ticker rated twice makes the comparison fail. A line that does
  // not parse is passed over here and shows up as a missing ticker.
  std::multiset<std::string> rated;
  for (const std::string& line : ratedLines(pages_)) {
    std::optional<RatedRow> row = ratedRow(line);
    if (row) rated.insert(row->ticker);
  }
  EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()), rated);
}

TEST_F(StockTable, NucorIsListedTwiceButNotRated) {
  // Index 58 is the right ticker of one row and index 26 the left ticker of the next, so the two
  // listings follow each other in reading order.
  EXPECT_EQ("NUE", pages_[0][15].substr(58, 3));
  EXPECT_EQ("NUE", pages_[0][16].substr(26, 3));
  const std::vector<std::string> rated = ratedLines(pages_);
  // Without this count, the loop below would also pass on an empty list.
  ASSERT_EQ(31u, rated.size());
  for (const std::string& line : rated) EXPECT_NE("NUE ", line.substr(0, 4)) << line;
}

TEST_F(StockTable, PagesStandFromTheTopInTheColoursTheyFound) {
  // The cursor rests on the row below the last printed line: 23 + 1 for the first two pages, 21 +
  // 1 for the third.
  const int cursorRows[] = {24, 24, 22};
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::vector<std::string>& lines = pages_[page - 1];
    EXPECT_EQ(cursorRows[page - 1], screen(page).row());
    EXPECT_EQ(1, screen(page).column());
    for (int row = 1; row <= platform::kTextAreaRows; ++row) {
      // Rows below the printed lines must be blank, and printed lines are padded from 77 to the
      // full 80 columns.
      std::string expected = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
      expected.resize(80, ' ');
      EXPECT_EQ(expected, screen(page).rowText(row)) << row;
      for (int column = 1; column <= platform::kColumns; ++column) {
        const platform::Cell& cell = screen(page).at(row, column);
        // Blank cells are checked as well. ASSERT stops at the first wrong cell instead of
        // reporting every cell of a page in the wrong colour.
        ASSERT_EQ(14, cell.fg) << row << "," << column;
        ASSERT_EQ(1, cell.bg) << row << "," << column;
      }
    }
  }
}

TEST_F(StockTable, ReturnsWithAClearScreenInWhiteOnBlack) {
  // The snapshots hold just the three pages, so the state after the return is read from the
  // machine's own screen.
  const platform::TextScreen& final = platform::machine().screen();
  EXPECT_EQ(15, final.fg());
  EXPECT_EQ(0, final.bg());
  EXPECT_EQ(1, final.row());
  EXPECT_EQ(1, final.column());
  for (int row = 1; row <= platform::kTextAreaRows; ++row) {
    EXPECT_EQ(std::string(80, ' '), final.rowText(row)) << row;
    EXPECT_EQ(0, final.at(row, 1).bg) << row;
  }
}

TEST(StockTableKeys, KeysThatEndPagesNeverReachTheMenu) {
  const std::string_view pageKeys[] = {"xyz", "\n\n\n", "9,4"};
  for (std::string_view keys : pageKeys) {
    SCOPED_TRACE(std::string(keys));
    ScriptedDriver driver;
    // Choice 1 opens the table, the three keys end its pages, and 4 leaves the program.
    driver.type("1\n").type(keys).type("4\n");
    EXPECT_EQ(0, common::runProgram(driver, nullptr, "Tollan  ", tollanMain));
    // Together with the count of remaining events, this shows that the run used exactly the typed
    // keys, neither stopping early nor asking for more.
    EXPECT_FALSE(driver.exhausted);
    EXPECT_EQ(0u, driver.remainingEvents());
    EXPECT_EQ(std::string::npos, driver.transcript.find("Enter 1,2,3, or 4"));
    EXPECT_EQ(std::string::npos, driver.transcript.find("Redo from start"));
  }
}

}  // namespace
}  // namespace predictor
