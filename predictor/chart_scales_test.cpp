/*
 * Checks the arithmetic that turns days, prices and predicted changes into pixel positions and
 * labels, without drawing anything. The tests run tables of worked cases, and the price scale
 * tests build their input with two small helpers. The request fixes the stretch of days, its
 * prices fix the scale, and that scale then places each price on a row. The tests share no state,
 * so their order does not matter.
 */
#include "predictor/chart_scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace predictor {
namespace {

// Sets prices by day number, not by position in the list. The index is not checked, so a day must
// lie within the series.
ChartData chartOf(std::int16_t recordCount, std::initializer_list<std::pair<int, float>> prices) {
  ChartData chart;
  chart.recordCount = recordCount;
  for (const auto& [day, price] : prices) chart.price[day] = price;
  return chart;
}

// Takes ints so that the tables stay free of casts; values must fit 16 bits, and the oscillator
// stays off.
ChartRequest requestOf(int nPlot, int lastRec) {
  ChartRequest request;
  request.nPlot = static_cast<std::int16_t>(nPlot);
  request.lastRec = static_cast<std::int16_t>(lastRec);
  return request;
}

TEST(ChartScales, FirstDayOfARequest) {
  struct Case {
    int nPlot, lastRec;
    int requested, first;
  };
  // 50 days up to day 30 ask for 30 - 50 + 1 = -19, which is held at 0, while a negative count
  // lands past the last day: 100 + 5 + 1 = 106.
  const Case cases[] = {
      {50, 100, 51, 51}, {1, 100, 100, 100},  {50, 30, -19, 0},
      {30, 30, 1, 1},    {-5, 100, 106, 106}, {-500, 100, 601, 601},
  };
  for (const Case& c : cases) {
    const ChartRequest request = requestOf(c.nPlot, c.lastRec);
    EXPECT_EQ(c.requested, requestedFirstDay(request)) << c.nPlot << " " << c.lastRec;
    EXPECT_EQ(c.first, firstDayOf(request)) << c.nPlot << " " << c.lastRec;
  }
}

TEST(ChartScales, DaysSpanThePlotFromEdgeToEdge) {
  // Starts at 2 because the step divides by nPlot - 1. With 547 days the step falls below one
  // pixel, 520 / 546, and the last day must still reach x 560.
  for (int nPlot : {2, 3, 50, 87, 200, 547}) {
    EXPECT_FLOAT_EQ(40, dayX(0, nPlot)) << nPlot;
    EXPECT_NEAR(560, dayX(nPlot - 1, nPlot), 1e-3) << nPlot;
    const float step = dayX(1, nPlot) - dayX(0, nPlot);
    EXPECT_NEAR(520.0 / (nPlot - 1), step, 1e-4) << nPlot;
  }
  // Five days fall on the frame's vertical lines.
  const float gridLines[] = {40, 170, 300, 430, 560};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(gridLines[k], dayX(k, 5)) << k;
}

TEST(ChartScales, ChangesLieOnTheGridLinesOfTheirLabels) {
  struct Case {
    float change, y;
  };
  // 4, 0 and -4 are the labelled grid lines of the frame at y 30, 150 and 270.
  const Case cases[] = {{4, 30},    {0, 150},   {-4, 270},   {0.5f, 135},
                        {10, -150}, {-10, 450}, {-1.5f, 195}};
  // The row is 150 - 30 * change, so 10 % gives -150 and -10 % gives 450: changeY itself does not
  // hold a value inside the plot.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.y, changeY(c.change)) << c.change;
}

TEST(ChartScales, PlottedValuesOfStoredDaysOnly) {
  ChartData chart;
  chart.recordCount = 100;
  // This also fills entry 0, so the 0 expected for day 0 below must come from the range check and
  // not from the stored value.
  chart.price.fill(21);
  chart.pctDiff.fill(3);
  chart.pctDiff[10] = 12;
  chart.pctDiff[11] = -12;
  chart.pctDiff[12] = 10;
  chart.pctDiff[13] = -9.5f;
  struct Case {
    int day;
    float price, change;
  };
  // Days after the last record count as 0 whatever the series still holds.
  const Case cases[] = {
      {0, 0, 0},       {1, 21, 3},   {10, 21, 10}, {11, 21, -10}, {12, 21, 10},
      {13, 21, -9.5f}, {100, 21, 3}, {101, 0, 0},  {560, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.price, plottedPrice(chart, c.day)) << c.day;
    EXPECT_EQ(c.change, plottedChange(chart, c.day)) << c.day;
  }
  // A record count above kMaxDays still leaves day 560, the last entry of the series, readable.
  chart.recordCount = 600;
  EXPECT_EQ(21, plottedPrice(chart, 560));
  EXPECT_EQ(3, plottedChange(chart, 560));
  // With a negative count no day is stored, so even day 1 gives 0 although the series holds 21.
  chart.recordCount = -3;
  EXPECT_EQ(0, plottedPrice(chart, 1));
}

TEST(ChartScales, PriceScaleOfTheRequestedDays) {
  struct Case {
    const char* what;
    ChartData chart;
    ChartRequest request;
    float max, min, mid, scale;
  };
  // The scale is 300 pixels over the span: days 51 to 100 run from 20 to 25, giving 300 / 5 = 60.
  // The request of -5 days covers none, so the minimum keeps its start of 3000 and the least span
  // of 1 puts the maximum at 3001.
  const Case cases[] = {
      {"days outside the request do not count",
       chartOf(100, {{50, 30}, {51, 22.5f}, {52, 25}, {53, 20}, {100, 22.5f}, {101, 10}}),
       requestOf(50, 100), 25, 20, 22.5f, 60},
      {"a day at 0 does not lower the minimum", chartOf(100, {{51, 24}, {52, 0}, {53, 23}}),
       requestOf(3, 53), 24, 23, 23.5f, 300},
      {"a flat stretch spans one unit upwards", chartOf(100, {{51, 21}, {52, 21}}),
       requestOf(2, 52), 22, 21, 21.5f, 300},
      {"a price below 3000 is the minimum", chartOf(100, {{51, 2900}, {52, 3200}}),
       requestOf(2, 52), 3200, 2900, 3050, 1},
      {"prices all above 3000 have their lowest as the minimum",
       chartOf(100, {{51, 3100}, {52, 3200}, {53, 0}}), requestOf(3, 53), 3200, 3100, 3150, 3},
      {"a flat stretch at the largest price of a stock file",
       chartOf(100, {{51, 99999.999f}, {52, 99999.999f}}), requestOf(2, 52), 100001, 100000,
       100000.5f, 300},
      {"no prices at all", chartOf(100, {}), requestOf(-5, 100), 3001, 3000, 3000.5f, 300},
      {"days after the last record count as 0", chartOf(60, {{59, 40}, {60, 44}, {61, 90}}),
       requestOf(3, 61), 44, 40, 42, 75},
  };
  for (const Case& c : cases) {
    const PriceScale s = priceScaleOf(c.chart, c.request);
    EXPECT_FLOAT_EQ(c.max, s.priceMax) << c.what;
    EXPECT_FLOAT_EQ(c.min, s.priceMin) << c.what;
    EXPECT_FLOAT_EQ(c.mid, s.priceMid) << c.what;
    EXPECT_FLOAT_EQ(c.scale, s.scale) << c.what;
  }
}

TEST(ChartScales, PriceRowsRunFromTheMaximumDown) {
  // A span of 5 gives 60 pixels per unit: 24.99 lies 0.6 pixels below the top and is cut to row 0,
  // 24.98 lies 1.2 below and is cut to row 1.
  const PriceScale s = priceScaleOf(chartOf(100, {{51, 20}, {52, 25}}), requestOf(2, 52));
  struct Case {
    float price, y;
  };
  // Rows are whole pixels, cut towards the top; a price of 0 stays on the bottom edge.
  const Case cases[] = {{25, 0}, {20, 300}, {22.5f, 150}, {24.99f, 0}, {24.98f, 1}, {0, 300}};
  for (const Case& c : cases) EXPECT_EQ(c.y, priceY(s, c.price)) << c.price;
}

TEST(ChartScales, PriceLabelsAreTheLastFourOfFiveCharactersOrTheWholeUnits) {
  struct Case {
    float value;
    const char* label;
  };
  // The free form gives a positive number a leading blank: 105.5 becomes " 105.5", its first five
  // characters " 105." and their last four "105.". Shorter forms keep the blank, as in " 8".
  // Digits are cut, not rounded, so 56.75 shows 56.7.
  const Case cases[] = {
      {105.5f, "105."},
      {56.75f, "56.7"},
      {8, " 8"},
      {20, " 20"},
      {12.375f, "12.3"},
      {3000, "3000"},
      {3001, "3001"},
      {0.0372f, ".037"},
      // From 10000 on the label is the whole units, five cells wide.
      {9999.9f, "9999"},
      {12345.6f, "12345"},
      {99999.99f, "99999"},
      // 99999.999 is 100000 in single precision; the label keeps to five cells.
      {99999.999f, "99999"},
      {100001, "99999"},
      // The sign of a long negative value is the character that is cut.
      {-1.5f, "-1.5"},
      {-12.5f, "12.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.label, priceLabel(c.value)) << c.value;
}

}  // namespace
}  // namespace predictor
