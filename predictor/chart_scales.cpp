#include "predictor/chart_scales.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace predictor {
namespace {

constexpr float kPriceMinStart = 3000;
constexpr float kWholeLabelFrom = 10000;
constexpr long kLargestWholeLabel = 99999;
constexpr float kChangeLimit = 10;
constexpr double kPixelsPerPercent = 30;
constexpr double kZeroChangeY = 150;

bool isStored(const ChartData& chart, int day) {
  return day >= 1 && day <= std::min<int>(chart.recordCount, kMaxDays);
}

}  // namespace

int requestedFirstDay(const ChartRequest& request) { return request.lastRec - request.nPlot + 1; }

int firstDayOf(const ChartRequest& request) { return std::max(0, requestedFirstDay(request)); }

float plottedPrice(const ChartData& chart, int day) {
  return isStored(chart, day) ? chart.price[day] : 0;
}

float plottedChange(const ChartData& chart, int day) {
  return isStored(chart, day) ? std::clamp(chart.pctDiff[day], -kChangeLimit, kChangeLimit) : 0;
}

PriceScale priceScaleOf(const ChartData& chart, const ChartRequest& request) {
  PriceScale s;
  s.priceMin = kPriceMinStart;
  // The start of 3000 stood above every price of its time; a stock whose
  // plotted prices all lie above it gets its own lowest price as the minimum,
  // or its line would be squeezed into the top of the chart.
  float lowest = 0;
  for (int i = firstDayOf(request); i <= request.lastRec; ++i) {
    const float price = plottedPrice(chart, i);
    if (price > s.priceMax) s.priceMax = price;
    if (price != 0 && price < s.priceMin) s.priceMin = price;
    if (price != 0 && (lowest == 0 || price < lowest)) lowest = price;
  }
  if (lowest > kPriceMinStart) s.priceMin = lowest;
  if (double{s.priceMax} - s.priceMin < 1) s.priceMax = static_cast<float>(double{s.priceMin} + 1);
  s.priceMid = static_cast<float>((double{s.priceMin} + s.priceMax) / 2);
  s.scale = static_cast<float>(kPlotBottom / (double{s.priceMax} - s.priceMin));
  return s;
}

float priceY(const PriceScale& scale, float price) {
  // With a maximum of 25 and 60 pixels per unit, 24.98 lies 1.2 pixels down and gets row 1.
  const double y = std::floor((double{scale.priceMax} - price) * scale.scale);
  return static_cast<float>(std::min(y, double{kPlotBottom}));
}

float changeY(float change) {
  return static_cast<float>(double{change} * -kPixelsPerPercent + kZeroChangeY);
}

float dayX(int k, int nPlot) {
  const float step = static_cast<float>(double{kPlotWidth} / (nPlot - 1));
  return static_cast<float>(kPlotLeft + k * double{step});
}

std::string priceLabel(float value) {
  // From 10000 on the first four characters would cut the price; its whole
  // units fill the five cells left of the plot. A price file holds at most
  // 99999.999, which single precision may round up to 100000: the label
  // stays within the five cells.
  if (value >= kWholeLabelFrom) {
    return std::to_string(std::min(static_cast<long>(value), kLargestWholeLabel));
  }
  std::string text = common::numberText(value).substr(0, 5);
  return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

}  // namespace predictor
