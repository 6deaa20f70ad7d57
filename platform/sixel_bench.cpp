#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/picture.h"
#include "platform/sixel.h"
#include "tests/support/dense_chart.h"

namespace platform {
namespace {

// The dense chart of a full run, with the texts around it.
std::unique_ptr<GraphicsScreen> fullChart() {
  auto screen = std::make_unique<GraphicsScreen>();
  testing_support::drawDenseChart(*screen);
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
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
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
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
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
