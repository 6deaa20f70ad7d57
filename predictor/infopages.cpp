/*
 * Shows six fixed pages of help text on a text screen, one after another, with a pause for a key
 * after each. The text lives in constant arrays; one function prints a page and reports whether to
 * go on, a second sets up the screen and colours for each page in turn, and the public entry point
 * restores the colours and clears the screen afterwards. Colours carry over from page to page
 * until they are set again, so the order of the pages matters.
 */
#include "predictor/infopages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/console.h"

namespace predictor {
namespace {

// Every line is stored at its printed width, blanks included, so each table
// reads as the page stands on the screen.
constexpr std::array<std::string_view, 23> kPage1 = {
    "TOLLAN PROGRAM INFORMATION                                        Page 1 of 6 ",
    "On its ex-dividend date the price of a stock drops by the amount of the       ",
    "dividend. The program takes that drop into account: from the ex-dividend date ",
    "on it adds the dividend back, so the regression does not see a false move.    ",
    "With a dot-matrix printer, load the screen-graphics print utility of DOS at   ",
    "start-up: Shift and Print Screen then print a hard copy of the screen.        ",
    "On a computer without a maths coprocessor, a disk cache driver in the system  ",
    "configuration file (CONFIG.SYS) may speed up disk operations. A sample file:  ",
    "     BUFFERS=20                                                               ",
    "     FILES=30                                                                 ",
    "     DEVICE=HIMEM.SYS                                                         ",
    "     DEVICE=EMM386.EXE NOEMS                                                  ",
    "     DEVICE=SETVER.EXE                                                        ",
    "     DOS=HIGH,UMB                                                             ",
    "     STACKS=9,256                                                             ",
    "---------------------------------------------------------------               ",
    "The main regression set has 6 variables and 9 cases. The dependent variable   ",
    "is the average price of the stock. It is correlated with 5 independent        ",
    "variables of one day earlier: time, average stock price, the Arms trading     ",
    "index, the closing price of the stock and the close of the S&P Industrials.   ",
    "The 9 consecutive cases span 10 days. From the set the program computes the   ",
    "coefficients of the independent variables, and from them the intercept of the ",
    "estimating equation.                                Press any key to continue.",
};

// The day numbers in this text count backwards in time: case 6 pairs the price of day 6 with the
// variables of day 7, which is one day earlier. Nine cases therefore need ten days, as case 9
// reaches back to day 10. The dump of the regression set shifts its indexes by one in the same
// way, so text and code should keep to one numbering.
constexpr std::array<std::string_view, 23> kPage2 = {
    "HOW THE ESTIMATING EQUATION IS USED                               Page 2 of 6 ",
    "                                                                              ",
    "The estimating equation can estimate any of the 9 dependent values. Take case ",
    "6 as an example: it holds the average price of day 6 and the independent      ",
    "variables of day 7, which are the time factor, the average price, the Arms    ",
    "index, the closing price and the close of the S&P 400 Industrials. Multiply   ",
    "each day-7 variable by its coefficient and add the 5 products to the          ",
    "intercept: the sum is an estimate of the average price of day 6.              ",
    "                                                                              ",
    "In the same way the independent variables of the latest day give an estimate  ",
    "of the average price one day later. With today's data the equation estimates  ",
    "tomorrow's average price of the stock.                                        ",
    "                                                                              ",
    "Sales volume is not used, because it correlates poorly with the next day's     ",
    "average price; the closing price of the stock correlates well.                ",
    "                                                                              ",
    "To judge the predictions, each average price is compared with the prediction  ",
    "made for it the day before. Ten days of this give a set of 9 cases. Their     ",
    "correlation is computed, and statistics give the probability that the         ",
    "correlation arose by chance.                                                  ",
    "                                                                             ",
    "The next pages explain how to use the program.                                ",
    "Press any key to continue.",
};

// The array size is written out and must follow the text: one line too many does not compile,
// while one too few leaves an empty line at the end of the page. As an example of the error band
// described here, a %DIFF of 2 with a %SEE of 0.5 gives a range from 1.5 to 2.5.
constexpr std::array<std::string_view, 23> kPage3 = {
    "HOW TO READ THE CHART                                             Page 3 of 6 ",
    "After the data have been processed a chart comes up. The red line is the      ",
    "average stock price, with its scale on the left. The green line is the        ",
    "predicted next-day percent change of the price, with its scale on the right;  ",
    "the middle of that scale is 0, and the white horizontal line across the       ",
    "middle of the chart is the zero line. The green line is called %DIFF.         ",
    "The model looks one day ahead. Two days ahead its reliability drops           ",
    "several-fold, but it stays fair.                                              ",
    "When %DIFF stays above the zero line most of the time, and above all on the   ",
    "latest day, the average price is more likely to rise than to fall on the next ",
    "day. When %DIFF stays below the zero line, the price is more likely to fall.  ",
    "The slope of %DIFF matters too. A negative %DIFF after a run of higher highs  ",
    "and higher lows of the green line still shows an upward trend; lower highs    ",
    "and lower lows show a downward trend even while %DIFF is positive.            ",
    "%DIFF carries an error, the percent standard error of the estimate (%SEE).    ",
    "About 68 % of the actual %DIFF values lie between %DIFF minus %SEE and %DIFF  ",
    "plus %SEE.                                                                    ",
    "A significant change of the price needs a high absolute %DIFF: a %DIFF near   ",
    "the zero line says little, whatever its sign.                                 ",
    "                                                                              ",
    "                                                                              ",
    "                                                                              ",
    "PRESS ANY KEY TO CONTINUE",
};

// The six result values are described in the order in which writeResultLine puts them out, so a
// change to that line needs a change here as well. To illustrate the advice on Ratio: a %DIFF of
// 1.2 with a %SEE of 0.8 gives 1.5, which is above +1, while -0.4 with the same %SEE gives -0.5,
// which lies between the two limits and suggests neither buying nor selling.
constexpr std::array<std::string_view, 21> kPage4 = {
    "RATIO AND THE RESULT FILE                                         Page 4 of 6 ",
    "A reliable change of the price needs a low %SEE. So the two are combined into ",
    "one ratio, the desirable high value above and the desirable low value below:  ",
    "                          Ratio = %DIFF / %SEE                                ",
    "My advice: do not buy a stock while Ratio is less than +1, and do not sell it ",
    "while Ratio is greater than -1. Plotted, Ratio follows %DIFF closely.         ",
    "For every rated day the program writes one line to the result file, the       ",
    "ticker followed by .DAT, with these values:                                   ",
    "  N          the number of the loop; the program makes one loop per day.      ",
    "  SP.yymmdd  the date of the day as yymmdd.                                   ",
    "  Price!     the average price of the stock.                                  ",
    "  Per.diff!  the predicted percent change of Price! for the next day.         ",
    "  Los!       the probability of error due to chance, that is the level of     ",
    "             significance. Where these pages speak of p, they mean Los!.      ",
    "  Ratio!     as defined above.                                                ",
    "PSEE! is the percent standard error of the estimate and SEE! the standard     ",
    "error of the estimate. If the scatter is normal, 68 % of the actual values    ",
    "lie between the prediction minus SEE! and the prediction plus SEE!. PSEE! is  ",
    "SEE! divided by the mean of Price! over the last 9 days.                      ",
    "                                                                              ",
    "                                                    Press any key to continue.",
};

// The advice names the grid labels -4 and 4 of the chart's right-hand scale, so it holds just as
// long as the chart carries those labels.
constexpr std::array<std::string_view, 10> kPage5 = {
    "THE STOCHASTIC OSCILLATOR                                         Page 5 of 6 ",
    "Besides %DIFF the chart can show a second indicator, the stochastic           ",
    "oscillator (the yellow line). It relates the average price of the stock to    ",
    "its range over the last 15 trading days. My experience with it is still       ",
    "small. A first suggestion: buy when the oscillator rises from the bottom of   ",
    "the chart to above -4, and sell when it falls from the top of the chart to    ",
    "+4. The -4 and +4 are the marks of the right-hand scale, the grid lines       ",
    "labelled -4 and 4. How to combine the oscillator                              ",
    "with %DIFF is left to future experience.    ",
    "Press any key to continue",
};

// This is the one page with 24 lines, so it fills the screen down to the last row and takes the
// special branch in showPage. Trailing blanks count here, because the printed cells get a grey
// background and the length of a line decides how far the grey reaches. An escaped quote takes two
// characters in the source but one on the screen, so lines that hold quotes look too long here.
constexpr std::array<std::string_view, 24> kPage6 = {
    "KEEPING THE DATA IN STEP                                          Page 6 of 6 ",
    "I run the program after every trading day of the stock exchange to follow six ",
    "stocks: FMC Corp., Genesis Health Systems, Consolidated Freightways, Shoney's,",
    "Litton Industries and Data General. Menu choice 1 shows their lines of        ",
    "business.                                                                     ",
    "                                                                              ",
    "The stock files and the market file are to be brought up to date soon after   ",
    "each day's new data arrive. The stock files are extended with Dorvane, the    ",
    "market file with a separate program; both tell how to obtain the data.        ",
    "                                                                              ",
    "To follow another stock, for example one with the ticker XYZ, Dorvane gets    ",
    "one more row in its ticker table: the ticker XYZ and the file XYZ.ARM, opened ",
    "for append on channel 3.                                                      ",
    "                                                                              ",
    "Tollan requires the date sequence of \"SPIN.ARM\" to match the date sequence    ",
    "of the stock file exactly. To keep them matched, keep the programs and the    ",
    "data in a directory of their own, and whenever a day is appended to           ",
    "\"SPIN.ARM\", append the same day to every stock file in use.                   ",
    "                                                                             ",
    "The graphics of the program are still to be improved.                         ",
    "                                                                              ",
    "                                                                              ",
    "                                                                              ",
    "PRESS ANY KEY TO CONTINUE.                                                    ",
};

// Rows 1 to 24 scroll; a page never scrolls its own first line away.
constexpr std::size_t kTextRows = 24;

// Prints the page from the top row and pauses for a key. A line that lands on
// the last row keeps the cursor there instead of scrolling the page. False
// when the key was Esc or Q, which leave the pages.
bool showPage(std::span<const std::string_view> lines) {
  // At most 23 lines go out the ordinary way. A page of 10 lines gives 10 and one of 23 gives 23,
  // so both skip the branch below; a page of 24 gives 23 and leaves one line for the last row.
  const std::size_t aboveLastRow = std::min(lines.size(), kTextRows - 1);
  common::printLines(lines.first(aboveLastRow));
  if (lines.size() > aboveLastRow) {
    // Index 23 is the 24th line. Ending it with a line break on the last row would scroll the
    // screen and push the page heading off the top.
    common::printText(lines[aboveLastRow]);
    // For a page of 24 lines this span starts right at the end and is empty, which subspan allows.
    // A longer page would have its remaining lines printed here, after the last row is already in
    // use, so pages should stay within 24 lines.
    common::printLines(lines.subspan(aboveLastRow + 1));
  }
  // The pause reports true when the reader wants to leave; the result is turned round so that true
  // means carry on.
  return !common::pauseOrLeave();
}

// The six pages in turn; false as soon as the reader leaves them.
bool showPages() {
  common::clearScreen();
  // Grey on black, which also stays in force for page 2.
  common::setColours(7, 0);
  // Each page but the last returns early in this way, so a reader who leaves never sees the next
  // page being set up. The colours then remain those of the page that was left, and the caller has
  // to reset them.
  if (!showPage(kPage1)) return false;

  common::clearScreen();
  common::setCursor(1, 1);
  if (!showPage(kPage2)) return false;

  common::clearScreen();
  common::setCursor(1, 1);
  // Bright white on black from here on; pages 4 and 5 set no colours of their own and inherit
  // this.
  common::setColours(15, 0);
  if (!showPage(kPage3)) return false;

  common::clearScreen();
  common::setCursor(1, 1);
  if (!showPage(kPage4)) return false;

  common::clearScreen();
  common::setCursor(1, 1);
  if (!showPage(kPage5)) return false;

  // Cleared before the colour change, so only the printed cells turn grey.
  common::clearScreen();
  // Black on light grey, the reverse of the earlier pages. This must not outlast the page, which
  // is why showInformation sets the colours again.
  common::setColours(0, 7);
  common::setCursor(1, 1);
  // The last page also waits for a key, so its text stays up until the reader has finished.
  return showPage(kPage6);
}

}  // namespace

void showInformation() {
  // The result is dropped on purpose: reading to the end and leaving early need the same tidying
  // up.
  showPages();
  // Set before the clearing, so that the screen is cleared in white on black and not in the grey
  // of page 6. Whatever the program prints next starts with these colours, whichever page the
  // reader left from.
  common::setColours(15, 0);
  common::clearScreen();
}

}  // namespace predictor
