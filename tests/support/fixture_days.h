#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace testing_support {

// Trading day i (from 0) of the small run fixtures: plain consecutive numbers
// are enough, since dates are only compared.
inline double fixtureDate(int i) { return 930101 + i; }

// The market line of day i in the list form: date, index close, Arms index.
inline std::string fixtureMarketLine(int i) {
  char line[64];
  std::snprintf(line, sizeof line, "%.0f,%.2f,%.2f\r\n", fixtureDate(i), 450 + (i * 37 % 23) * 0.5,
                0.7 + (i * 11 % 9) * 0.1);
  return line;
}

// The stock line of day i in the appender's fixed layout, prices in eighths
// a little above `base`.
inline std::string fixtureStockLine(int i, double base, double date) {
  const double open = base + (i * 7 % 13) * 0.125;
  const double close = base + (i * 5 % 11) * 0.125;
  char line[80];
  std::snprintf(line, sizeof line, "%6.0f   %7.3f   %7.3f   %7.3f   %7.3f   %7d\r\n", date, open,
                std::max(open, close) + 0.25, std::min(open, close) - 0.125, close, 100 + i);
  return line;
}

// The average price of that stock line.
inline double fixtureAverage(int i, double base) {
  const double open = base + (i * 7 % 13) * 0.125;
  const double close = base + (i * 5 % 11) * 0.125;
  return (open + (std::max(open, close) + 0.25) + (std::min(open, close) - 0.125) + close) / 4;
}

}  // namespace testing_support
