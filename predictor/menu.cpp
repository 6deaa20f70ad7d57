/*
 * Draws the main menu and sends each answer to the stock table, a prediction run or the
 * information pages, until choice 4 closes the files and returns. The banner is drawn once, while
 * the menu and the warning are drawn over the existing screen on each round. The blocks sit at
 * fixed rows, so the line counts of the text arrays and the cursor positions in runMenu must
 * agree. One RunState serves every run of the session.
 */
#include "predictor/menu.h"

#include <array>
#include <memory>
#include <string_view>

#include "common/console.h"
#include "common/textfiles.h"
#include "predictor/infopages.h"
#include "predictor/run.h"
#include "predictor/stocktable.h"

namespace predictor {
namespace {

using common::Ending;

constexpr std::size_t kBannerWidth = 77;

constexpr std::array<std::string_view, 2> kAuthorship = {
    "Tollan, the next-day price predictor, written in August 1994 by its author.",
    "Graphics by the author. Used data(yymmdd) from 940714 to 940916 inclusive.",
};

constexpr std::array<std::string_view, 3> kBanner = {
    "THIS PROGRAM IT WILL PREDICT THE NEXT-DAY PRICE OF ANY STOCK ANYWHERE.",
    "TOLLAN - THE NEXT-DAY STOCK PRICE PREDICTOR",
    "QUESTIONS ARE WELCOME BY TELEPHONE: CALL THE AUTHOR AT (555) 555-0142.",
};

// Ten lines from row 14 end at row 23.
constexpr std::array<std::string_view, 10> kWarning = {
    "Please read the program information (selection 3) before you try to",
    "interpret the green line of the chart that comes up later. The great",
    "advantage of this method is that it indicates turnarounds at stock bottoms",
    "and tops one day before they occur, while most other methods indicate them",
    "at least one day after they have occurred.",
    "Outliers in the regression set strongly affect the model. Trimming the",
    "distribution, so that the outliers are brought toward the mean, usually",
    "improves the model. This is done by calculating the mean and the standard",
    "deviation of each of the 6 variables and then creating a new variable with",
    "upper and lower limits.",
};

// Five lines from row 6 end at row 10, just above the prompt on row 11; a sixth would be
// overwritten by it.
constexpr std::array<std::string_view, 5> kMenu = {
    "MENU OF CHOICES",
    "1. STOCK TICKER SYMBOLS AND P VALUES FOR 206 CASES OF OUTPUT DATA.",
    "2. ENTER THE STOCK TICKER SYMBOL AND RUN THE PROGRAM.",
    "3. Information about this program.",
    "4. Quit this program.",
};

constexpr std::string_view kChoicePrompt = "What number will it be?---->";
constexpr std::string_view kChoiceHint = "Enter 1,2,3, or 4";

// The second block follows on from the first without a cursor move: rows 1 and 2, then rows 3 to 5
// in reversed colours.
void showBanner() {
  common::setColours(7, 0);
  common::clearScreen();
  common::setCursor(1, 1);
  common::printLines(kAuthorship, kBannerWidth);
  common::setColours(0, 7);
  common::printLines(kBanner, kBannerWidth);
}

}  // namespace

void tollanMain(common::Files& files) {
  // Made once, so that a run allocates nothing while it is in progress.
  auto run = std::make_unique<RunState>();
  runMenu(files, *run);
}

void runMenu(common::Files& files, RunState& run) {
  showBanner();
  for (;;) {
    // There is no clearScreen in this round, so rows 12 and 13 keep what they held. The prompt
    // comes last, to leave the cursor behind it.
    common::setColours(15, 0);
    common::setCursor(14, 1);
    common::printLines(kWarning, kBannerWidth);
    common::setCursor(6, 1);
    common::setColours(15, 0);
    common::printLines(kMenu, kBannerWidth);
    common::setCursor(11, 1);
    // A double, so that 2.0 selects choice 2 while 1.5 equals none of the choices and gets the
    // hint.
    double choice = 0;
    {
      // Input that ends here ends the program normally: a script may stop at the menu.
      common::InputMayEndHere menuMayEnd;
      common::inputLine(kChoicePrompt, common::PromptForm::Plain, common::AfterEnter::LineBreak,
                        {&choice});
    }
    if (choice == 1) {
      showStockTable();
    } else if (choice == 2) {
      runPrediction(files, run);
    } else if (choice == 3) {
      showInformation();
    } else if (choice == 4) {
      common::clearScreen();
      files.closeAll();
      return;
    } else {
      // Row 12 lies between the prompt and the warning, where the next round draws nothing, so the
      // hint is still there when the prompt returns.
      common::setCursor(12, 1);
      // Filled like the menu lines, so that no earlier text shows behind it.
      common::printLines({&kChoiceHint, 1}, kBannerWidth);
    }
  }
}

}  // namespace predictor
