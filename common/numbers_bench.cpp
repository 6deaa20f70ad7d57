#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace {

// Prices, dates and percentages of the sizes the programs print and read.
template <typename Real>
std::vector<Real> sampleValues() {
  std::mt19937 random(42);
  std::uniform_real_distribution<double> spread(-1000.0, 1000.0);
  std::vector<Real> values(1024);
  for (Real& v : values) v = static_cast<Real>(spread(random));
  return values;
}

void BM_FormatFreeSingle(benchmark::State& state) {
  state.SetLabel("goal: at most 15 ns (a ticker's 3300 in 0.05 ms)");
  const std::vector<float> values = sampleValues<float>();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::formatFree(values[i++ % values.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFreeSingle);

void BM_FormatFreeDouble(benchmark::State& state) {
  state.SetLabel("goal: at most 30 ns");
  const std::vector<double> values = sampleValues<double>();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::formatFree(values[i++ % values.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFreeDouble);

void BM_FormatTemplatePrice(benchmark::State& state) {
  state.SetLabel("goal: at most 50 ns");
  const std::vector<float> values = sampleValues<float>();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::formatTemplate("   ###.###", {values[i++ % values.size()]}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatTemplatePrice);

void BM_ScanNumber(benchmark::State& state) {
  state.SetLabel("goal: at most 100 ns");
  std::vector<std::string> texts;
  for (float v : sampleValues<float>()) texts.push_back(common::listForm(v));
  const common::NumberType type = static_cast<common::NumberType>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::scanNumber(texts[i++ % texts.size()], type));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanNumber)
    ->Arg(static_cast<int>(common::NumberType::Int16))
    ->Arg(static_cast<int>(common::NumberType::Single))
    ->Arg(static_cast<int>(common::NumberType::Double));

}  // namespace
