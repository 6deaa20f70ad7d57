#pragma once

#include <algorithm>

#include "platform/graphics_screen.h"

namespace testing_support {

// A chart as dense as a full run of 439 days with the oscillator, drawn into
// the graphics screen: the frame, a price that wanders slowly, and a predicted
// change and an oscillator that jump every day.
inline void drawDenseChart(platform::GraphicsScreen& graphics) {
  const float frame[][4] = {{40, 300, 560, 300}, {40, 1, 40, 300},    {170, 1, 170, 300},
                            {300, 1, 300, 300},  {430, 1, 430, 300},  {40, 150, 560, 150},
                            {40, 30, 560, 30},   {40, 270, 560, 270}, {40, 1, 560, 1},
                            {560, 1, 560, 300}};
  for (const auto& l : frame) graphics.line(l[0], l[1], l[2], l[3], 7);
  unsigned seed = 17;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
  };
  constexpr int kDays = 439;
  const float step = 520.0f / (kDays - 1);
  float price = 150, change = 150, oscillator = 150;
  for (int day = 1; day < kDays; ++day) {
    const float x1 = 40 + (day - 1) * step, x2 = 40 + day * step;
    const float nextPrice = std::clamp(price + static_cast<float>(next(9) - 4), 5.0f, 295.0f);
    const float nextChange = static_cast<float>(90 + next(120));
    const float nextOscillator = static_cast<float>(next(301));
    graphics.line(x1, price, x2, nextPrice, 12);
    graphics.line(x1, change, x2, nextChange, 10);
    graphics.line(x1, oscillator, x2, nextOscillator, 14);
    price = nextPrice, change = nextChange, oscillator = nextOscillator;
  }
}

}  // namespace testing_support
