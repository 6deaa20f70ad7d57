#include "predictor/chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/console.h"
#include "common/numbers.h"
#include "platform/machine.h"

namespace predictor {
namespace {

using common::Ending;
using common::printNumber;
using common::printText;
using common::setColours;
using common::setCursor;

constexpr int kPlotLeft = 40;
constexpr int kPlotBottom = 300;
constexpr float kPriceMinStart = 3000;
constexpr float kPctLimit = 10;
// The first records of a run hold no full set of chart values; the dialogue
// offers all but these.
constexpr int kUnplottedDays = 13;

constexpr std::string_view kRecordsPrompt =
    "ENTER THE NUMBER OF RECORDS TO BE PLOTTED  (Q) TO QUIT";
constexpr std::string_view kLastRecordPrompt = "ENTER THE LAST RECORD NUMBER TO BE PLOTTED";
constexpr std::string_view kLastRecordRefusal = "RECORD NUMBERS RUN FROM 1 TO 560";
constexpr std::string_view kOscillatorPrompt =
    "DO YOU WISH TO HAVE THE STOCHASTIC OSCILLATOR PLOTTED(Y/N)";
constexpr std::string_view kContinuePrompt = "* HIT ENTER TO CONTINUE *";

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
constexpr Caption kPriceCaption{12, 3, 2, "AVERAGE S TOCK PRICE"};
constexpr Caption kChangeCaption{10, 75, 2, "PREDICTED % CHANGE"};
constexpr Caption kOscillatorCaption{14, 78, 2, "STOCHASTIC OSCILLATOR"};

struct Label {
  int row;
  int column;
  std::string_view text;
};
constexpr Label kPercentLabels[] = {{3, 72, "4"}, {11, 72, "0"}, {20, 72, "-4"}};

// The working arrays of the chart, entries 0..kMaxDays; entry 0 of plotPrice
// and plotPct is never written.
struct PlotArrays {
  ChartSeries plotPrice{};
  ChartSeries plotPct{};
  ChartSeries priceY{};
  ChartSeries pctY{};
};

// The answers of one pass of the dialogue.
struct ChartRequest {
  std::int16_t nPlot = 0;
  std::int16_t lastRec = 0;
  bool oscillator = false;
};

// The first day on the chart; 0 when the request reaches before day 1. It can
// lie beyond lastRec (and beyond kMaxDays) when nPlot is negative.
int firstRecOf(const ChartRequest& request) {
  return std::max(0, request.lastRec - request.nPlot + 1);
}

// The number of records asked for; nothing for a number that does not fit a
// 16-bit integer. Whatever follows the leading number is ignored.
std::optional<int> recordsAnswer(const std::string& answer) {
  common::NumberScan scan = common::scanNumber(answer, common::NumberType::Double);
  if (!scan.found) return 0;
  if (scan.outOfRange) return std::nullopt;
  double rounded = std::nearbyint(std::get<double>(scan.value));
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<int>(rounded);
}

// Holds the dialogue; false when the user quits.
bool askForChart(std::int16_t recordCount, ChartRequest& request) {
  const std::int16_t plottable = static_cast<std::int16_t>(recordCount - kUnplottedDays);
  setCursor(7, 1);
  printText("THERE ARE A TOTAL OF");
  printNumber(recordCount);
  printText("RECORDS IN THE FILE.", Ending::Line);
  setCursor(8, 1);
  printText("THE LAST");
  printNumber(plottable);
  printText("RECORDS CAN BE PLOTTED ON THE GRAPH", Ending::Line);
  for (;;) {
    std::string answer;
    setCursor(14, 1);
    common::inputLine(kRecordsPrompt, common::PromptForm::Question, common::AfterEnter::KeepLine,
                      {&answer});
    if (common::upperCase(answer) == "Q") return false;
    std::optional<int> nPlot = recordsAnswer(answer);
    // A number too large for a 16-bit integer is too many records, whatever its sign.
    if (!nPlot || *nPlot > plottable) {
      setCursor(13, 1);
      printText("ONLY");
      printNumber(plottable);
      printText("RECORDS CAN BE PLOTTED", Ending::Line);
      continue;
    }
    request.nPlot = static_cast<std::int16_t>(*nPlot);
    break;
  }
  for (;;) {
    setCursor(16, 1);
    common::inputLine(kLastRecordPrompt, common::PromptForm::Question,
                      common::AfterEnter::LineBreak, {&request.lastRec});
    if (request.lastRec >= 1 && request.lastRec <= kMaxDays) break;
    // The old answer is blanked so that the new one is not read into its tail.
    setCursor(16, 1);
    printText(std::string(platform::kColumns - 1, ' '));
    setCursor(17, 1);
    printText(kLastRecordRefusal, Ending::Line);
  }
  std::string oscAnswer;
  setCursor(18, 1);
  common::inputLine(kOscillatorPrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&oscAnswer});
  request.oscillator = common::upperCase(oscAnswer) == "Y";
  return true;
}

// The first five characters of the free form, and of those the last four.
std::string priceLabel(float value) {
  std::string text = common::numberText(value).substr(0, 5);
  return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

struct PriceScale {
  float priceMax = 0;
  float priceMin = kPriceMinStart;
  float priceMid = 0;
  float scale = 0;
};

PriceScale preparePlot(const ChartSeries& chartPrice, const ChartSeries& chartPctDiff,
                       std::int16_t recordCount, const ChartRequest& request, PlotArrays& plot) {
  const int firstRec = firstRecOf(request);
  const int lastRec = request.lastRec;
  const int stored = std::min<int>(recordCount, kMaxDays);
  for (int i = 1; i <= stored; ++i) {
    plot.plotPrice[i] = chartPrice[i];
    plot.plotPct[i] = std::clamp(chartPctDiff[i], -kPctLimit, kPctLimit);
  }
  PriceScale s;
  for (int i = firstRec; i <= lastRec; ++i) {
    if (plot.plotPrice[i] > s.priceMax) s.priceMax = plot.plotPrice[i];
    if (plot.plotPrice[i] != 0 && plot.plotPrice[i] < s.priceMin) s.priceMin = plot.plotPrice[i];
  }
  if (double{s.priceMax} - s.priceMin < 1) s.priceMax = static_cast<float>(double{s.priceMin} + 1);
  s.priceMid = static_cast<float>((double{s.priceMin} + s.priceMax) / 2);
  s.scale = static_cast<float>(kPlotBottom / (double{s.priceMax} - s.priceMin));
  for (int i = firstRec; i <= lastRec; ++i) {
    double y = std::floor((double{s.priceMax} - plot.plotPrice[i]) * s.scale);
    plot.priceY[i] = static_cast<float>(std::min(y, double{kPlotBottom}));
    plot.pctY[i] = static_cast<float>(double{plot.plotPct[i]} * -30 + 150);
  }
  return s;
}

void printCaption(const Caption& caption) {
  setColours(caption.colour, 0);
  for (std::size_t k = 0; k < caption.letters.size(); ++k) {
    if (caption.letters[k] == ' ') continue;
    setCursor(caption.firstRow + static_cast<int>(k), caption.column);
    printText(caption.letters.substr(k, 1), Ending::Line);
  }
}

void printAt(int row, int column, std::string_view text) {
  setCursor(row, column);
  printText(text, Ending::Line);
}

void drawChart(const ChartSeries& chartDate, const std::string& ticker, float avgP,
               const ChartOscSeries& chartOsc, const ChartRequest& request, const PriceScale& s,
               const PlotArrays& plot) {
  platform::Machine& m = platform::machine();
  const int firstRec = firstRecOf(request);
  const int lastRec = request.lastRec;

  common::setGraphicsMode(true);
  setColours(7, 0);
  common::clearScreen();
  for (const FrameLine& f : kFrame)
    m.graphics.line(static_cast<float>(f.x1), static_cast<float>(f.y1), static_cast<float>(f.x2),
                    static_cast<float>(f.y2), 7);
  m.driver->screenChanged(m);

  printCaption(kPriceCaption);
  printCaption(kChangeCaption);
  if (request.oscillator) printCaption(kOscillatorCaption);

  setColours(7, 0);
  printAt(1, 1, priceLabel(s.priceMax));
  printAt(11, 1, priceLabel(s.priceMid));
  printAt(22, 1, priceLabel(s.priceMin));
  for (const Label& label : kPercentLabels) printAt(label.row, label.column, label.text);

  const int requestedFirst = request.lastRec - request.nPlot + 1;
  setCursor(1, 6);
  printText("#");
  if (requestedFirst >= std::numeric_limits<std::int16_t>::min() &&
      requestedFirst <= std::numeric_limits<std::int16_t>::max()) {
    printNumber(static_cast<std::int16_t>(requestedFirst), Ending::Line);
  } else {
    printNumber(static_cast<float>(requestedFirst), Ending::Line);
  }
  setCursor(1, 71);
  printText("REC#");
  printNumber(request.lastRec, Ending::Line);

  // Day 0 and days beyond the series have no date; that label stays empty.
  if (firstRec >= 1 && firstRec <= kMaxDays) {
    setCursor(21, 7);
    printNumber(chartDate[firstRec], Ending::Line);
  }
  setCursor(21, 61);
  printNumber(chartDate[lastRec], Ending::Line);

  if (firstRec < lastRec) {
    // There is a segment only when nPlot is at least 2, so the divisor is not 0.
    const float step = static_cast<float>(520.0 / (request.nPlot - 1));
    for (int i = firstRec + 1; i <= lastRec; ++i) {
      const int k = i - firstRec;
      const float x1 = static_cast<float>(kPlotLeft + (k - 1) * double{step});
      const float x2 = static_cast<float>(kPlotLeft + k * double{step});
      if (plot.plotPrice[i - 1] != 0)
        m.graphics.line(x1, plot.priceY[i - 1], x2, plot.priceY[i], 12);
      if (plot.plotPct[i - 1] != 0) {
        m.graphics.line(x1, plot.pctY[i - 1], x2, plot.pctY[i], 10);
        if (request.oscillator) m.graphics.line(x1, chartOsc[i - 1], x2, chartOsc[i], 14);
      }
    }
    m.driver->screenChanged(m);
  }

  // Two items, so that a ticker too long for the rest of the row starts a row of its own.
  setCursor(23, 1);
  printText("STOCK SYMBOL ");
  printText(ticker, Ending::Line);
  printAt(23, 20, common::formatTemplate("AV. ERROR LEVEL #.###", {avgP}));
  float ignored = 0;
  setCursor(23, 47);
  common::inputLine(kContinuePrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&ignored});
}

}  // namespace

void showChart(const ChartSeries& chartDate, const ChartSeries& chartPrice,
               const ChartSeries& chartPctDiff, const std::string& ticker, std::int16_t recordCount,
               float avgP, const ChartOscSeries& chartOsc) {
  PlotArrays plot;
  common::clearScreen();
  ChartRequest request;
  while (askForChart(recordCount, request)) {
    PriceScale scale = preparePlot(chartPrice, chartPctDiff, recordCount, request, plot);
    drawChart(chartDate, ticker, avgP, chartOsc, request, scale, plot);
    common::setGraphicsMode(false);
    setColours(15, 0);
    common::clearScreen();
  }
}

void showChart(const ChartData& chart) {
  showChart(chart.date, chart.price, chart.pctDiff, chart.ticker, chart.recordCount, chart.avgP,
            chart.osc);
}

}  // namespace predictor
