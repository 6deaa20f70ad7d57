#include "predictor/listing.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/numbers.h"
#include "platform/machine.h"
#include "platform/printer.h"

namespace predictor {
namespace {

using common::Ending;
using common::printText;

constexpr std::string_view kScreenFormat = "       ###  ######    ###.##        ##.##";
constexpr std::string_view kPrinterFormat = " ###  ######    ###.##        ##.##";
constexpr std::string_view kPause = "     HIT A KEY TO CONTINUE";
constexpr int kPageLines = 15;

std::string listingLine(std::string_view format, int i, const ChartSeries& chartDate,
                        const ChartSeries& chartPrice, const ChartSeries& chartPctDiff) {
  return common::formatTemplate(
      format, {static_cast<std::int16_t>(i), chartDate[i], chartPrice[i], chartPctDiff[i]});
}

void pause() {
  printText(kPause, Ending::Line);
  common::waitKey();
  common::readKey();
}

void listOnScreen(const ChartSeries& chartDate, const ChartSeries& chartPrice,
                  const ChartSeries& chartPctDiff, const std::string& ticker, int days,
                  float avgP) {
  printText("        CALCULATED DATA FROM STOCK PRICE PREDICTOR", Ending::Line);
  printText("      STOCK SYMBOL ");
  printText(ticker);
  printText("  AVG.ERROR LEVEL ");
  common::printNumber(avgP, Ending::Line);
  printText("       #     DATE    AV. PRICE   PCT PREDICTED CHANGE", Ending::Line);
  int lineCount = 0;
  for (int i = 1; i <= days; ++i) {
    printText(listingLine(kScreenFormat, i, chartDate, chartPrice, chartPctDiff), Ending::Line);
    if (++lineCount == kPageLines) {
      lineCount = 0;
      pause();
    }
  }
  printText(kPause, Ending::Line);
  common::waitKey();
  common::clearScreen();
  common::readKey();
}

void listOnPrinter(const ChartSeries& chartDate, const ChartSeries& chartPrice,
                   const ChartSeries& chartPctDiff, int days) {
  float ignored = 0;
  common::inputLine("  TURN ON AND ADJUST THE PRINTER  HIT ENTER TO CONTINUE",
                    common::PromptForm::Question, common::AfterEnter::LineBreak, {&ignored});
  platform::Printer* printer = platform::machine().printer;
  if (printer == nullptr) {
    printText("  NO PRINTER IS CONNECTED; NOTHING WAS PRINTED", Ending::Line);
    return;
  }
  int sent = 0;
  while (sent < days && printer->printLine(listingLine(kPrinterFormat, sent + 1, chartDate,
                                                       chartPrice, chartPctDiff)))
    ++sent;
  bool ended = printer->endJob();
  // One line on the screen says where the listing went, or how far it got.
  std::string where = printer->destination();
  if (sent < days) {
    printText("  PRINTER FAILED AFTER " + std::to_string(sent) + " OF " + std::to_string(days) +
                  " LINES: " + where,
              Ending::Line);
  } else if (!ended) {
    printText("  PRINTER FAILED: NOT DELIVERED TO " + where, Ending::Line);
  } else {
    printText("  LISTING SENT TO " + where, Ending::Line);
  }
}

}  // namespace

void listChartData(const ChartSeries& chartDate, const ChartSeries& chartPrice,
                   const ChartSeries& chartPctDiff, const std::string& ticker,
                   std::int16_t recordCount, float avgP) {
  const int days = std::clamp<int>(recordCount, 0, kMaxDays);
  printText("  PRINT TO SCREEN OR PRINTER? (S/P)", Ending::Line);
  common::waitKey();
  std::string key = common::upperCase(common::readKey());
  if (key == "S") {
    listOnScreen(chartDate, chartPrice, chartPctDiff, ticker, days, avgP);
  } else {
    listOnPrinter(chartDate, chartPrice, chartPctDiff, days);
  }
}

void listChartData(const ChartData& chart) {
  listChartData(chart.date, chart.price, chart.pctDiff, chart.ticker, chart.recordCount,
                chart.avgP);
}

}  // namespace predictor
