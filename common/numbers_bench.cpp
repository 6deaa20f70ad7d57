/*
 * Times number formatting and reading with Google Benchmark. Inputs are built before each timed
 * loop, so their cost stays out of the result, and the loops cycle through them by index modulo
 * size, one item per iteration. The goals are label text only: a slower run still succeeds.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace {

// Prices, dates and percentages of the sizes the programs print and read.
template <typename Real>
std::vector<Real> sampleValues() {
  // The fixed seed repeats the same draws on each call, so the singles are the doubles' values
  // rounded to single precision.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> spread(-1000.0, 1000.0);
  std::vector<Real> values(1024);
  for (Real& v : values) v = static_cast<Real>(spread(random));
  return values;
}

void BM_FormatFreeSingle(benchmark::State& state) {
  // 3300 values at 15 ns come to 49.5 microseconds, hence the 0.05 ms.
  state.SetLabel("goal: at most 15 ns (a ticker's 3300 in 0.05 ms)");
  const std::vector<float> values = sampleValues<float>();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::formatFree(values[i++ % values.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFreeSingle);

// The lines of a result file: the day, its date and four singles of the sizes a run writes.
void BM_ResultLine(benchmark::State& state) {
  state.SetLabel("goal: at most 70 ns (a ticker's 540 lines in 0.04 ms)");
  std::mt19937 random(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::array<common::Number, 6>> lines(540);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The casts pick each Number's alternative, and so how it prints. Days run from 19 to 558 and
    // dates from 920827 to 921366, counted up as plain whole numbers.
    lines[i] = {static_cast<std::int16_t>(19 + i),
                920827.0 + static_cast<double>(i),
                static_cast<float>(20 + 80 * unit(random)),
                static_cast<float>(unit(random) * 4 - 2),
                static_cast<float>(std::pow(10.0, -4 * unit(random))),
                static_cast<float>(unit(random) * 10 - 5)};
  }
  // Room for 8 * 33 = 264 characters; the six values of a line need at most 198.
  char text[common::kListLineValues * (common::kMaxFreeForm + 1)];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& line = lines[i++ % lines.size()];
    benchmark::DoNotOptimize(common::writeListLine(text, line));
    // The output is in the buffer, not in the returned pointer, so the compiler must treat that
    // memory as read.
    benchmark::ClobberMemory();
  }
  // An item here is a whole line of six values.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResultLine);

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

// All three types read the same texts, fractions included; the 16-bit run therefore also covers
// rounding, and values within 1000 of zero fit it.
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
