#include "predictor/chart_drawing.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/console.h"
#include "common/numbers.h"
#include "platform/graphics_screen.h"

namespace predictor {
namespace {

using common::Ending;
using common::printNumber;
using common::printText;
using common::setColours;
using common::setCursor;

constexpr int kFrameColour = 7;
constexpr int kPriceColour = 12;
constexpr int kChangeColour = 10;
constexpr int kOscillatorColour = 14;

// The series are clipped to the plot: from its left to its right edge, and from
// y 0, where the highest price lies, to the bottom edge.
constexpr platform::PixelBox kPlotBox{kPlotLeft, 0, kPlotLeft + kPlotWidth, kPlotBottom};

struct FrameLine {
  int x1, y1, x2, y2;
};
constexpr FrameLine kFrame[] = {
    {40, 300, 560, 300}, {40, 1, 40, 300},    {170, 1, 170, 300}, {300, 1, 300, 300},
    {430, 1, 430, 300},  {40, 150, 560, 150}, {40, 30, 560, 30},  {40, 270, 560, 270},
    {40, 1, 560, 1},     {560, 1, 560, 300},
};

// A vertical caption: one letter per text row from firstRow down; a blank
// leaves its row free.
struct Caption {
  int colour;
  int column;
  int firstRow;
  std::string_view letters;
};
constexpr Caption kPriceCaption{kPriceColour, 3, 2, "AVERAGE S TOCK PRICE"};
constexpr Caption kChangeCaption{kChangeColour, 75, 2, "PREDICTED % CHANGE"};
constexpr Caption kOscillatorCaption{kOscillatorColour, 78, 2, "STOCHASTIC OSCILLATOR"};

struct Label {
  int row;
  int column;
  std::string_view text;
};
constexpr Label kPercentLabels[] = {{3, 72, "4"}, {11, 72, "0"}, {20, 72, "-4"}};

constexpr std::string_view kFirstDayMark = "#";
constexpr std::string_view kLastDayMark = "REC#";
constexpr std::string_view kSymbolCaption = "STOCK SYMBOL ";
constexpr std::string_view kErrorLevelTemplate = "AV. ERROR LEVEL #.###";

void printAt(int row, int column, std::string_view text) {
  setCursor(row, column);
  printText(text, Ending::Line);
}

void drawFrame() {
  for (const FrameLine& f : kFrame)
    common::drawLine(static_cast<float>(f.x1), static_cast<float>(f.y1), static_cast<float>(f.x2),
                     static_cast<float>(f.y2), kFrameColour);
}

void printCaption(const Caption& caption) {
  setColours(caption.colour, 0);
  for (std::size_t k = 0; k < caption.letters.size(); ++k) {
    if (caption.letters[k] == ' ') continue;
    setCursor(caption.firstRow + static_cast<int>(k), caption.column);
    printText(caption.letters.substr(k, 1), Ending::Line);
  }
}

void printScaleLabels(const PriceScale& scale) {
  printAt(1, 1, priceLabel(scale.priceMax));
  printAt(11, 1, priceLabel(scale.priceMid));
  printAt(22, 1, priceLabel(scale.priceMin));
  for (const Label& label : kPercentLabels) printAt(label.row, label.column, label.text);
}

// The record numbers of the two ends above the plot and their dates below it.
void printDayLabels(const ChartData& chart, const ChartRequest& request) {
  const int requestedFirst = requestedFirstDay(request);
  setCursor(1, 6);
  printText(kFirstDayMark);
  if (requestedFirst >= std::numeric_limits<std::int16_t>::min() &&
      requestedFirst <= std::numeric_limits<std::int16_t>::max()) {
    printNumber(static_cast<std::int16_t>(requestedFirst), Ending::Line);
  } else {
    printNumber(static_cast<float>(requestedFirst), Ending::Line);
  }
  setCursor(1, 71);
  printText(kLastDayMark);
  printNumber(request.lastRec, Ending::Line);

  // Day 0 and days beyond the series have no date; that label stays empty.
  const int firstDay = firstDayOf(request);
  if (firstDay >= 1 && firstDay <= kMaxDays) {
    setCursor(21, 7);
    printNumber(chart.date[firstDay], Ending::Line);
  }
  setCursor(21, 61);
  printNumber(chart.date[request.lastRec], Ending::Line);
}

// A day whose price or change is 0 starts no segment of that line; the
// oscillator follows the change line. A value beyond its scale draws its
// segments up to the plot's edge, never over the labels and the footer.
void drawSeries(const ChartData& chart, const ChartRequest& request, const PriceScale& scale) {
  const int firstDay = firstDayOf(request);
  // There is a segment only when nPlot is at least 2, so dayX has a step.
  for (int i = firstDay + 1; i <= request.lastRec; ++i) {
    const int k = i - firstDay;
    const float x1 = dayX(k - 1, request.nPlot);
    const float x2 = dayX(k, request.nPlot);
    const float fromPrice = plottedPrice(chart, i - 1);
    if (fromPrice != 0)
      common::drawLine(x1, priceY(scale, fromPrice), x2, priceY(scale, plottedPrice(chart, i)),
                       kPriceColour, kPlotBox);
    const float fromChange = plottedChange(chart, i - 1);
    if (fromChange != 0) {
      common::drawLine(x1, changeY(fromChange), x2, changeY(plottedChange(chart, i)), kChangeColour,
                       kPlotBox);
      if (request.oscillator)
        common::drawLine(x1, chart.osc[i - 1], x2, chart.osc[i], kOscillatorColour, kPlotBox);
    }
  }
}

void printFooter(const ChartData& chart) {
  // Two items, so that a ticker too long for the rest of the row starts a row of its own.
  setCursor(23, 1);
  printText(kSymbolCaption);
  printText(chart.ticker, Ending::Line);
  printAt(23, 20, common::formatTemplate(kErrorLevelTemplate, {chart.avgP}));
}

}  // namespace

void drawChart(const ChartData& chart, const ChartRequest& request, const PriceScale& scale) {
  setColours(kFrameColour, 0);
  common::clearScreen();
  drawFrame();

  printCaption(kPriceCaption);
  printCaption(kChangeCaption);
  if (request.oscillator) printCaption(kOscillatorCaption);

  setColours(kFrameColour, 0);
  printScaleLabels(scale);
  printDayLabels(chart, request);
  drawSeries(chart, request, scale);
  printFooter(chart);
}

}  // namespace predictor
