#include "predictor/listing.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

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
constexpr std::string_view kScreenFormat = "       ###  ######    ###.##        ##.##";
constexpr std::string_view kPause = "     HIT A KEY TO CONTINUE";
constexpr int kPageLines = 15;

constexpr std::string_view kPrinterPrompt =
    "  TURN ON AND ADJUST THE PRINTER  HIT ENTER TO CONTINUE";
constexpr std::string_view kPrinterFormat = " ###  ######    ###.##        ##.##";
constexpr std::string_view kNoPrinter = "  NO PRINTER IS CONNECTED; NOTHING WAS PRINTED";
constexpr std::string_view kFailedAfter = "  PRINTER FAILED AFTER ";
constexpr std::string_view kFailedOf = " OF ";
constexpr std::string_view kFailedLines = " LINES: ";
constexpr std::string_view kNotDelivered = "  PRINTER FAILED: NOT DELIVERED TO ";
constexpr std::string_view kSentTo = "  LISTING SENT TO ";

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
    if (++lineCount == kPageLines) {
      lineCount = 0;
      printText(kPause, Ending::Line);
      common::pressAnyKey();
    }
  }
  // The last pause clears the screen before it takes its key.
  printText(kPause, Ending::Line);
  common::waitKey();
  common::clearScreen();
  common::readKey();
}

void listOnPrinter(const ChartData& chart, int days) {
  float ignored = 0;
  common::inputLine(kPrinterPrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&ignored});
  platform::Printer* printer = common::printer();
  if (printer == nullptr) {
    printText(kNoPrinter, Ending::Line);
    return;
  }
  int sent = 0;
  while (sent < days && printer->printLine(listingLine(kPrinterFormat, sent + 1, chart))) ++sent;
  bool ended = printer->endJob();
  // One line on the screen says where the listing went, or how far it got.
  std::string where = printer->destination();
  if (sent < days) {
    printText(std::string(kFailedAfter) + std::to_string(sent) + std::string(kFailedOf) +
                  std::to_string(days) + std::string(kFailedLines) + where,
              Ending::Line);
  } else if (!ended) {
    printText(std::string(kNotDelivered) + where, Ending::Line);
  } else {
    printText(std::string(kSentTo) + where, Ending::Line);
  }
}

}  // namespace

void listChartData(const ChartData& chart) {
  const int days = std::clamp<int>(chart.recordCount, 0, kMaxDays);
  printText(kWhereQuestion, Ending::Line);
  common::waitKey();
  std::string key = common::upperCase(common::readKey());
  if (key == kScreenAnswer) {
    listOnScreen(chart, days);
  } else {
    listOnPrinter(chart, days);
  }
}

}  // namespace predictor
