#include "predictor/listing.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/console.h"
#include "common/numbers.h"
#include "platform/printer.h"

namespace predictor {
namespace {

using common::Ending;
using common::printText;

constexpr std::string_view kWhereQuestion = "  PRINT TO SCREEN OR PRINTER? (S/P)";
constexpr std::string_view kScreenAnswer = "S";

constexpr std::string_view kScreenTitle = "        CALCULATED DATA FROM STOCK PRICE PREDICTOR";
constexpr std::string_view kScreenSymbol = "      STOCK SYMBOL ";
constexpr std::string_view kScreenErrorLevel = "  AVG.ERROR LEVEL ";
constexpr std::string_view kScreenHeading = "       #     DATE    AV. PRICE   PCT PREDICTED CHANGE";
// The price field takes the blanks before it for prices of 1000 or more, so
// that a price below 1000 stands where it always has; the largest price of a
// stock file, 99999.999, is 100000 in single precision and still fits.
constexpr std::string_view kScreenFormat = "       ###  ###### ######.##        ##.##";
constexpr std::string_view kPause = "     HIT A KEY TO CONTINUE";
constexpr int kPageLines = 15;

constexpr std::string_view kPrinterPrompt =
    "  TURN ON AND ADJUST THE PRINTER  HIT ENTER TO CONTINUE";
constexpr std::string_view kPrinterFormat = " ###  ###### ######.##        ##.##";
constexpr std::string_view kNoPrinter = "  NO PRINTER IS CONNECTED; NOTHING WAS PRINTED";
constexpr std::string_view kFailedAfter = "  PRINTER FAILED AFTER ";
constexpr std::string_view kFailedOf = " OF ";
constexpr std::string_view kFailedLines = " LINES: ";
constexpr std::string_view kNotDelivered = "  PRINTER FAILED: NOT DELIVERED TO ";
constexpr std::string_view kSentTo = "  LISTING SENT TO ";

// The heading of a printed listing: what, when, and which days.
constexpr std::string_view kHeadingTitle = " GRAPH DATA, LISTED ";
constexpr std::string_view kHeadingRecords = ", RECORDS 1 TO ";
constexpr std::string_view kHeadingDates = ", DATES ";
constexpr std::string_view kHeadingTo = " TO ";
constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

// Records count from 1 and i indexes the arrays directly, so entry 0 is not listed.
std::string listingLine(std::string_view format, int i, const ChartData& chart) {
  return common::formatTemplate(
      format, {static_cast<std::int16_t>(i), chart.date[i], chart.price[i], chart.pctDiff[i]});
}

void listOnScreen(const ChartData& chart, int days) {
  printText(kScreenTitle, Ending::Line);
  printText(kScreenSymbol);
  printText(chart.ticker);
  printText(kScreenErrorLevel);
  common::printNumber(chart.avgP, Ending::Line);
  printText(kScreenHeading, Ending::Line);
  int lineCount = 0;
  for (int i = 1; i <= days; ++i) {
    printText(listingLine(kScreenFormat, i, chart), Ending::Line);
    // A full last page pauses here and again after the loop, so 30 days give three pauses and 16
    // days give two.
    if (++lineCount == kPageLines) {
      lineCount = 0;
      printText(kPause, Ending::Line);
      // Esc or Q leaves the listing at any page, as its last pause does.
      if (common::pauseOrLeave()) {
        common::clearScreen();
        return;
      }
    }
  }
  // The last pause clears the screen before it takes its key.
  printText(kPause, Ending::Line);
  // The key stays waiting while the screen is cleared. Without the readKey below, it would answer
  // the next question.
  common::waitKey();
  common::clearScreen();
  common::readKey();
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The buffer starts empty, so a failed localtime_r yields an empty time. With a four-digit year
  // the text takes 20 of the 32 bytes, including the final zero.
  char text[32] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, kTimeFormat, &local);
  return text;
}

// Where the listing went stays on the screen until a key is pressed.
void showWhereItWent(std::string_view message) {
  printText(message, Ending::Line);
  printText(kPause, Ending::Line);
  common::pressAnyKey();
}

void listOnPrinter(const ChartData& chart, int days) {
  // The prompt needs somewhere to store a number, but only the Enter matters.
  float ignored = 0;
  common::inputLine(kPrinterPrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&ignored});
  platform::Printer* printer = common::printer();
  if (printer == nullptr) {
    showWhereItWent(kNoPrinter);
    return;
  }
  printer->beginJob(printedHeading(chart, days, localTimeNow()));
  // The count of accepted rows also gives the next record, sent + 1. The loop ends at the first
  // refused row, so sent < days afterwards means a failure.
  int sent = 0;
  while (sent < days && printer->printLine(listingLine(kPrinterFormat, sent + 1, chart))) ++sent;
  // The job is closed even after a refused row. Its result is reported only if all the rows were
  // accepted.
  bool ended = printer->endJob();
  // One line on the screen says where the listing went, or how far it got.
  std::string where = printer->destination();
  if (sent < days) {
    showWhereItWent(std::string(kFailedAfter) + std::to_string(sent) + std::string(kFailedOf) +
                    std::to_string(days) + std::string(kFailedLines) + where);
  } else if (!ended) {
    showWhereItWent(std::string(kNotDelivered) + where);
  } else {
    showWhereItWent(std::string(kSentTo) + where);
  }
}

}  // namespace

std::string printedHeading(const ChartData& chart, int days, std::string_view listedAt) {
  std::string heading = chart.ticker + std::string(kHeadingTitle) + std::string(listedAt) +
                        std::string(kHeadingRecords) + std::to_string(days);
  // The first days of a run hold no date; the dates are those of the days that do.
  int first = 1;
  while (first <= days && chart.date[first] == 0) ++first;
  // The bound is tested before the date, so the search stops at days. With nine undated records of
  // 20, first ends at 10; with no dated record it ends at days + 1 and the dates are left out.
  if (first <= days) {
    heading += std::string(kHeadingDates) + common::listForm(chart.date[first]) +
               std::string(kHeadingTo) + common::listForm(chart.date[days]);
  }
  return heading;
}

void listChartData(const ChartData& chart) {
  // A negative count becomes 0 and a large one kMaxDays, which bounds the record indexes on both
  // routes. With 0 days the headings and the closing pause still appear.
  const int days = std::clamp<int>(chart.recordCount, 0, kMaxDays);
  printText(kWhereQuestion, Ending::Line);
  common::waitKey();
  // Upper case makes "s" and "S" equal; any other key means the printer.
  std::string key = common::upperCase(common::readKey());
  if (key == kScreenAnswer) {
    listOnScreen(chart, days);
  } else {
    listOnPrinter(chart, days);
  }
}

}  // namespace predictor
