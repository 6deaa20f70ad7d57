/*
 * Shows reference pages on a text console: a list of stock names with their ticker symbols, then a
 * table of median p and Ratio! by stock, split over two screens. The data sits in constant arrays,
 * and small helpers turn each entry into a display line of fixed width before it is printed.
 * Control runs straight through the pages, stopping at a key press after each one, and a leaving
 * key ends the sequence early. Whichever way it ends, the public function resets the colours and
 * clears the screen.
 */
#include "predictor/stocktable.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/console.h"

namespace predictor {
namespace {

// Width in characters of a laid-out line. The column numbers passed to placed must leave room for
// their text within it.
constexpr std::size_t kLineWidth = 77;

// One row of the first page, holding two stocks side by side. An empty view leaves its columns
// blank, as in the left half of the AMR row. The array's size is fixed, so the count must change
// with the rows: with too few entries the rest would be empty pairs and print as blank lines.
struct ListedPair {
  std::string_view leftName;
  std::string_view leftTicker;
  std::string_view rightName;
  std::string_view rightTicker;
};

// Read row by row, left before right, the tickers stand in alphabetical order.
constexpr std::array<ListedPair, 17> kStockList = {{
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
}};

// One row of the table. The figures are held as text, so they print digit for digit, without a
// leading zero on p, and nothing here calculates with them.
struct RatedStock {
  std::string_view ticker;
  std::string_view medianP;
  std::string_view ratio;
  std::string_view description;
};

// Ascending median p over 206 rated sets of each stock.
constexpr std::array<RatedStock, 31> kPValues = {{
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
}};

// Rows that share the second page with its introduction. Nine lines of introduction, two of
// heading, 11 rows and the prompt make 23 lines, the same as the first page (3 + 2 + 17 + 1). The
// other 20 rows go on the last page. It must not exceed the number of rows in kPValues.
constexpr std::size_t kFirstPageRows = 11;

constexpr std::array<std::string_view, 3> kListIntro = {
    "Shown below is a list of stocks & their stock ticker symbols.",
    "Please write down the stock ticker symbol of the stock in which",
    "you are interested.",
};

constexpr std::array<std::string_view, 9> kTableIntro = {
    "The first value on each line is the median of 206 p values. Each p belongs",
    "to one set of the pairs E(0),H(1) to E(8),H(9), where E(x) is the average",
    "stock price (dividends added back) and H(x+1) is the previous day's",
    "prediction of that price; a set holds nine cases of paired values. The",
    "second value measures the average reliable predictability of a significant",
    "next-day price change; it is the average of 206 values and is named Ratio!.",
    "High values of Ratio! are the more desirable for investment decisions. The",
    "% standard error of the estimate measures the % error of that prediction,",
    "and %Diff is the predicted next-day percent change of the price.",
};

constexpr std::array<std::string_view, 2> kTableHeading = {
    "Tic., Median, Ratio! = Avg (Absolute %Diff.)/(% std. error of the estimate).",
    "sym   p",
};

constexpr std::string_view kPause = "PRESS ANY KEY TO CONTINUE.";
constexpr std::string_view kLastPause = "PRESS ANY KEY TO CONTINUE";

using Field = std::pair<int, std::string_view>;

// A display line with each text starting at its column, blank-filled to the width.
std::string placed(std::initializer_list<Field> fields) {
  // Columns count from 1, hence the column - 1 below; a column of 0 would wrap to a huge position
  // and make replace throw. Each text overwrites as many blanks as it has characters, so the
  // length stays 77 unless a text runs past the end, which would lengthen the line. Where fields
  // overlap, the later one wins.
  std::string line(kLineWidth, ' ');
  for (const auto& [column, text] : fields) line.replace(column - 1, text.size(), text);
  return line;
}

std::string padded(std::string_view text) { return placed({{1, text}}); }

// The columns leave 26 characters for a name and 6 for the left ticker; a longer text would be
// overwritten by the next field. They match the headings printed in showPages, except that the
// left heading starts at 24.
std::string listLine(const ListedPair& pair) {
  return placed(
      {{1, pair.leftName}, {27, pair.leftTicker}, {33, pair.rightName}, {59, pair.rightTicker}});
}

std::string tableLine(const RatedStock& stock) {
  // Filling the ticker to five characters makes p start in column 6 for every stock, so "HD" and
  // "INTC" line up. A ticker longer than five would be cut.
  std::string ticker(stock.ticker);
  ticker.resize(5, ' ');
  return padded(ticker + std::string(stock.medianP) + ", " + std::string(stock.ratio) + " '" +
                std::string(stock.description));
}

// Takes no width because the rows passed to it have already been filled by placed or padded.
void printLine(std::string_view line) { common::printText(line, common::Ending::Line); }

// One line, filled with blanks to the width when there is one, and a wait for
// any key; false when the key was Esc or Q, which leave the pages.
bool pause(std::string_view text, std::size_t width = 0) {
  const std::string_view line[] = {text};
  common::printLines(line, width);
  return !common::pauseOrLeave();
}

// The three pages in turn; false as soon as the reader leaves them.
bool showPages() {
  common::clearScreen();
  common::printLines(kListIntro, kLineWidth);
  printLine(placed({{1, "NAME OF STOCK"}, {24, "TICKER"}, {33, "NAME OF STOCK"}, {59, "TICKER"}}));
  printLine(placed({{24, "SYMBOL"}, {59, "SYMBOL"}}));
  for (const ListedPair& pair : kStockList) printLine(listLine(pair));
  // Leaving returns with the page still on display; showStockTable does the clearing.
  if (!pause(kPause, kLineWidth)) return false;
  common::clearScreen();

  common::printLines(kTableIntro, kLineWidth);
  common::printLines(kTableHeading, kLineWidth);
  std::span<const RatedStock> rows(kPValues);
  for (const RatedStock& stock : rows.first(kFirstPageRows)) printLine(tableLine(stock));
  if (!pause(kPause, kLineWidth)) return false;
  common::clearScreen();

  for (const RatedStock& stock : rows.subspan(kFirstPageRows)) printLine(tableLine(stock));
  return pause(kLastPause);
}

}  // namespace

void showStockTable() {
  // The result is ignored because the screen is restored in the same way whether the reader
  // finished or left early.
  showPages();
  common::setColours(15, 0);
  common::clearScreen();
}

}  // namespace predictor
