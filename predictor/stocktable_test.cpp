#include "predictor/stocktable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "platform/machine.h"
#include "tests/support/scripted_driver.h"
#include "predictor/menu.h"
#include "tests/support/printed_pages.h"

namespace predictor {
namespace {

using platform::ScriptedDriver;

using testing_support::printedPages;

// A 77-wide line with each text at its column.
std::string at(std::vector<std::pair<int, std::string>> fields) {
  std::string line(77, ' ');
  for (const auto& [column, text] : fields) line.replace(column - 1, text.size(), text);
  return line;
}

struct ListRow {
  std::string leftName, leftTicker, rightName, rightTicker;
};

const ListRow kList[17] = {
    {"", "", "AMR Corp", "AMR"},
    {"Armco Inc", "AS", "Beverly Enterprises", "BEV"},
    {"Circuit City Stores", "CC", "Capital Cities/ABC", "CCB"},
    {"Clark Equipment", "CKL", "Consolidated Freightways", "CNF"},
    {"COMPAQ Computer", "CPQ", "Cray Research", "CYR"},
    {"Data General", "DGN", "Disney (Walt)", "DIS"},
    {"Datapoint", "DPT", "FMC Corp", "FMC"},
    {"Genesis Hlth", "GHV", "Home Depot", "HD"},
    {"Interlake Corp", "IK", "Intel Corp", "INTC"},
    {"INTERCO Inc", "ISS", "Litton Indus", "LIT"},
    {"Mattel, Inc", "MAT", "Nucor Corp", "NUE"},
    {"Nucor Corp", "NUE", "Promus Cos", "PRI"},
    {"Rowan Cos", "RDC", "Scientific-Atlanta", "SFA"},
    {"Shoney's Inc", "SHN", "Tandem Computers", "TDM"},
    {"Toys R Us", "TOY", "Tyco Laboratories", "TYC"},
    {"US Air Group", "U", "UAL Corp", "UAL"},
    {"Varity Corp", "VAT", "Wal-Mart Stores", "WMT"},
};

struct PValueRow {
  std::string ticker, medianP, ratio, description;
};

const PValueRow kPValues[31] = {
    {"FMC", ".00932", "1.010", "Machinery & chemicals"},
    {"CNF", ".01087", "0.956", "Trucking: air freight"},
    {"CKL", ".01581", "0.981", "Industrial trucks: construction machinery: auto"},
    {"TDM", ".01668", "1.057", "Multi processor computer systems"},
    {"DGN", ".01780", "0.979", "General purpose computers"},
    {"CCB", ".02207", "1.008", "Radio/TV broadcasting: publishing"},
    {"HD", ".02321", "1.006", "Building materials, home improvement structures"},
    {"CC", ".02374", "0.954", "Retailer, video equipment, appliances"},
    {"GHV", ".02936", "1.046", "Health maintenance organization?"},
    {"SHN", ".03176", "0.978", "Restaurant lodging chain"},
    {"ISS", ".03229", "1.137", "Manufacturer/retailer, consumer products"},
    {"U", ".03470", "1.050", "Holding co.: major airline carrier"},
    {"VAT", ".03550", "0.992", "Farm & industrial machinery: engines"},
    {"SFA", ".03670", "1.182", "Electronic instruments & communication equipment"},
    {"PRI", ".03824", "0.972", "Hotel & casino operations"},
    {"UAL", ".04300", "0.967", "Holding co.: United Airlines"},
    {"DPT", ".04353", "0.925", "Manufactures data processing systems"},
    {"WMT", ".04451", "1.111", "Operates discount stores"},
    {"TOY", ".04526", "1.076", "Discount toy supermarkets: department stores"},
    {"INTC", ".04627", "1.044", "Semiconductor memory circuits"},
    {"LIT", ".04666", "1.256", "Defense & marine systems"},
    {"BEV", ".04678", "0.927", "Health care facilities"},
    {"DIS", ".04778", "1.033", "Amusement parks: films, TV"},
    {"TYC", ".04876", "0.948", "Fire protection systems: cable : solar"},
    {"CPQ", ".04997", "0.944", "Portable personal computers"},
    {"CYR", ".05351", "1.010", "Scientific computer/software"},
    {"MAT", ".05904", "0.848", "Design, manufacturing, &  marketing of toys"},
    {"AS", ".06163", "1.047", "Steel producer & fabricator"},
    {"IK", ".07198", "0.978", "Diversified industrial manufacturing co."},
    {"AMR", ".07786", "0.969", "Holding co.: American Airlines"},
    {"RDC", ".08934", "0.951", "Contract drilling: aircraft services"},
};

std::string pValueLine(const PValueRow& row) {
  std::string ticker = row.ticker;
  ticker.resize(5, ' ');
  return at({{1, ticker + row.medianP + ", " + row.ratio + " '" + row.description}});
}

const std::string kPause = at({{1, "PRESS ANY KEY TO CONTINUE."}});

// Three pages, each ended by one key. The test starts in colours of its own to
// show that the pages keep whatever colours they find.
ScriptedDriver runTable() {
  ScriptedDriver driver;
  driver.type("abc");
  int status = common::runProgram(
      driver, nullptr, "Tollan  ", +[] {
        common::setColours(14, 1);
        showStockTable();
      });
  EXPECT_EQ(0, status);
  return driver;
}

class StockTable : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = runTable();
    ASSERT_EQ(3u, driver_.snapshots.size());
    pages_ = printedPages(driver_);
  }
  const platform::TextScreen& screen(int page) const { return driver_.snapshots[page - 1].text; }
  ScriptedDriver driver_;
  std::vector<std::vector<std::string>> pages_;
};

TEST_F(StockTable, FirstPageListsTheStocksAtTheirColumns) {
  std::vector<std::string> expected = {
      at({{1, "Shown below is a list of stocks & their stock ticker symbols."}}),
      at({{1, "Please write down the stock ticker symbol of the stock in which"}}),
      at({{1, "you are interested."}}),
      at({{1, "NAME OF STOCK"}, {24, "TICKER"}, {33, "NAME OF STOCK"}, {59, "TICKER"}}),
      at({{24, "SYMBOL"}, {59, "SYMBOL"}}),
  };
  for (const ListRow& row : kList)
    expected.push_back(
        at({{1, row.leftName}, {27, row.leftTicker}, {33, row.rightName}, {59, row.rightTicker}}));
  expected.push_back(kPause);
  EXPECT_EQ(expected, pages_[0]);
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
    std::size_t found = explanation.find(point, place);
    EXPECT_NE(std::string::npos, found) << point;
    if (found != std::string::npos) place = found;
  }
  EXPECT_EQ(
      at({{1, "Tic., Median, Ratio! = Avg (Absolute %Diff.)/(% std. error of the estimate)."}}),
      pages_[1][9]);
  EXPECT_EQ(at({{1, "sym   p"}}), pages_[1][10]);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(pValueLine(kPValues[i]), pages_[1][11 + i]) << i;
  EXPECT_EQ(at({{1, "FMC  .00932, 1.010 'Machinery & chemicals"}}), pages_[1][11]);
  EXPECT_EQ(kPause, pages_[1][22]);
}

TEST_F(StockTable, ThirdPageShowsTheRestAndAShortPause) {
  ASSERT_EQ(21u, pages_[2].size());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pValueLine(kPValues[11 + i]), pages_[2][i]) << i;
  EXPECT_EQ(at({{1, "MAT  .05904, 0.848 'Design, manufacturing, &  marketing of toys"}}),
            pages_[2][15]);
  EXPECT_EQ("PRESS ANY KEY TO CONTINUE", pages_[2][20]);
}

TEST_F(StockTable, NucorIsListedTwiceButNotRated) {
  EXPECT_EQ("NUE", pages_[0][15].substr(58, 3));
  EXPECT_EQ("NUE", pages_[0][16].substr(26, 3));
  std::vector<std::string> rated(pages_[1].begin() + 11, pages_[1].end() - 1);
  rated.insert(rated.end(), pages_[2].begin(), pages_[2].end() - 1);
  ASSERT_EQ(31u, rated.size());
  for (const std::string& line : rated) EXPECT_NE("NUE ", line.substr(0, 4)) << line;
}

TEST_F(StockTable, PagesStandFromTheTopInTheColoursTheyFound) {
  const int cursorRows[] = {24, 24, 22};
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::vector<std::string>& lines = pages_[page - 1];
    EXPECT_EQ(cursorRows[page - 1], screen(page).row());
    EXPECT_EQ(1, screen(page).column());
    for (int row = 1; row <= platform::kTextAreaRows; ++row) {
      std::string expected = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
      expected.resize(80, ' ');
      EXPECT_EQ(expected, screen(page).rowText(row)) << row;
      for (int column = 1; column <= platform::kColumns; ++column) {
        const platform::Cell& cell = screen(page).at(row, column);
        ASSERT_EQ(14, cell.fg) << row << "," << column;
        ASSERT_EQ(1, cell.bg) << row << "," << column;
      }
    }
  }
}

TEST_F(StockTable, ReturnsWithAClearScreenInWhiteOnBlack) {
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
    driver.type("1\n").type(keys).type("4\n");
    EXPECT_EQ(0, common::runProgram(driver, nullptr, "Tollan  ", tollanMain));
    EXPECT_FALSE(driver.exhausted);
    EXPECT_EQ(0u, driver.remainingEvents());
    EXPECT_EQ(std::string::npos, driver.transcript.find("Enter 1,2,3, or 4"));
    EXPECT_EQ(std::string::npos, driver.transcript.find("Redo from start"));
  }
}

}  // namespace
}  // namespace predictor
