#pragma once

#include <cstdint>
#include <string>

#include "predictor/chart_data.h"

namespace predictor {

// The plot area in graphics pixels: days run from x 40 to x 560, prices from
// their maximum on y 0 to their minimum on y 300.
inline constexpr int kPlotLeft = 40;
inline constexpr int kPlotWidth = 520;
inline constexpr int kPlotBottom = 300;

// The answers of one pass of the chart dialogue.
struct ChartRequest {
  std::int16_t nPlot = 0;
  std::int16_t lastRec = 0;
  bool oscillator = false;
};

// The first day asked for: lastRec - nPlot + 1, which may lie before day 1 or
// beyond lastRec.
int requestedFirstDay(const ChartRequest& request);
// The first day on the chart; 0 when the request reaches before day 1. It can
// lie beyond lastRec (and beyond kMaxDays) when nPlot is negative.
int firstDayOf(const ChartRequest& request);

// The price of a day as the chart plots it: 0 outside the stored days.
float plottedPrice(const ChartData& chart, int day);
// The predicted change of a day as the chart plots it: limited to +-10 %, 0
// outside the stored days.
float plottedChange(const ChartData& chart, int day);

struct PriceScale {
  float priceMax = 0;
  float priceMin = 0;
  float priceMid = 0;
  float scale = 0;  // pixels per unit of price
};
// The scale of the days of the request; a day at 0 does not lower the minimum,
// which starts at 3000, and the span is at least 1.
PriceScale priceScaleOf(const ChartData& chart, const ChartRequest& request);
// The pixel row of a price; prices below the minimum stay on the bottom edge.
float priceY(const PriceScale& scale, float price);
// The pixel row of a plotted change: 0 % in the middle, 30 pixels per percent.
float changeY(float change);
// The pixel column of the k-th day from the chart's first day; nPlot is at least 2.
float dayX(int k, int nPlot);

// The first five characters of the free form, and of those the last four;
// from 10000 on the whole units.
std::string priceLabel(float value);

}  // namespace predictor
