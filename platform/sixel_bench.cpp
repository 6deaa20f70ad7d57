#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/picture.h"
#include "platform/sixel.h"

namespace platform {
namespace {

// A chart as dense as a full run of 439 days with the oscillator, with its
// frame and the texts around it.
std::unique_ptr<GraphicsScreen> fullChart() {
  auto screen = std::make_unique<GraphicsScreen>();
  const float frame[][4] = {{40, 300, 560, 300}, {40, 1, 40, 300},    {170, 1, 170, 300},
                            {300, 1, 300, 300},  {430, 1, 430, 300},  {40, 150, 560, 150},
                            {40, 30, 560, 30},   {40, 270, 560, 270}, {40, 1, 560, 1},
                            {560, 1, 560, 300}};
  for (const auto& l : frame) screen->line(l[0], l[1], l[2], l[3], 7);
  unsigned seed = 17;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 16) % static_cast<unsigned>(range));
  };
  constexpr int kDays = 439;
  const float step = 520.0f / (kDays - 1);
  float price = 150, change = 150, oscillator = 150;
  for (int day = 1; day < kDays; ++day) {
    const float x1 = 40 + (day - 1) * step, x2 = 40 + day * step;
    const float nextPrice = std::min(295.0f, std::max(5.0f, price + next(9) - 4));
    const float nextChange = 90 + next(120);
    const float nextOscillator = next(301);
    screen->line(x1, price, x2, nextPrice, 12);
    screen->line(x1, change, x2, nextChange, 10);
    screen->line(x1, oscillator, x2, nextOscillator, 14);
    price = nextPrice, change = nextChange, oscillator = nextOscillator;
  }
  for (int row = 2; row <= 22; ++row) {
    for (int column : {1, 2, 3, 72, 75, 78}) {
      screen->drawGlyph(row, column, static_cast<unsigned char>('A' + row), 12, 0);
    }
  }
  const std::string footer =
      "STOCK SYMBOL CC    AV. ERROR LEVEL 0.016       * HIT ENTER TO CONTINUE *?";
  for (std::size_t i = 0; i < footer.size(); ++i) {
    screen->drawGlyph(23, 1 + static_cast<int>(i), static_cast<unsigned char>(footer[i]), 7, 0);
  }
  return screen;
}

// One full chart as the terminal gets it, at the picture size of the
// arguments: scaled, then encoded. The bytes counter is what one chart writes.
void sixelOfAFullChart(benchmark::State& state) {
  auto screen = fullChart();
  const PictureSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<std::uint8_t> picture;
  std::string bytes;
  for (auto _ : state) {
    scalePicture(*screen, size, picture);
    bytes.clear();
    encodeSixel(picture.data(), size.width, size.height, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(sixelOfAFullChart)
    ->Args({640, 480})
    ->Args({640, 384})
    ->Args({1280, 960})
    ->Args({480, 312})
    ->Unit(benchmark::kMicrosecond);

// The encoding alone, of a picture already scaled.
void sixelEncoding(benchmark::State& state) {
  auto screen = fullChart();
  const PictureSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<std::uint8_t> picture;
  scalePicture(*screen, size, picture);
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    encodeSixel(picture.data(), size.width, size.height, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(sixelEncoding)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
