#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include "model/adjustments.h"
#include "model/lag_windows.h"
#include "model/oscillator.h"
#include "model/regression.h"
#include "model/reliability.h"

namespace {

// Every allocation in the benchmark binary passes through here, so a day's model work can show
// that it allocates nothing.
std::atomic<std::size_t> allocationCount{0};

// Kept out of line: inlined into a delete, the compiler would pair the free with the new above.
[[gnu::noinline]] void release(void* memory) noexcept { std::free(memory); }

}  // namespace

void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }

namespace model {
namespace {

struct DayRecord {
  double date;
  double indexClose;
  double armsIndex;
  double open;
  double high;
  double low;
  double close;
};

// Two years of trading days of a stock quoted in eighths, moving a little more than the market,
// over the dates of the dividend table.
std::vector<DayRecord> sampleDays() {
  std::vector<DayRecord> days;
  std::mt19937 random(921001);
  std::normal_distribution<double> move(0, 1);
  auto eighths = [](double value) { return std::round(value * 8) / 8; };
  double price = 52;
  double market = 415;
  for (int year = 92; year <= 93; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 21; ++day) {
        market *= std::exp(0.007 * move(random));
        const double open = eighths(price);
        price *= std::exp(0.012 * move(random) + 0.0003);
        const double close = eighths(price);
        const double spread = 0.125 * std::round(std::fabs(2 * move(random)));
        days.push_back({year * 10000.0 + month * 100 + day, market, 1 + 0.15 * move(random), open,
                        std::fmax(open, close) + spread, std::fmin(open, close) - spread, close});
      }
    }
  }
  return days;
}

struct ModelState {
  RegressionWindows w;
  Window predictions{};
  History actualPrices{};
  std::int16_t oscY = 0;
  // The days trimmed whose estimate is still to come, with the prices each is rated against.
  TrimmedSets waiting;
  History waitingPrices[kSetsAtOnce]{};
};

// The model's share of one day of a prediction run, in the run's order: each day is trimmed as it
// comes, and every fourth day the four waiting days are fitted and rated.
float modelDay(ModelState& s, const DayRecord& day, std::string_view ticker) {
  RegressionWindows& w = s.w;
  shiftWindows(w);
  w.priceWin[0] = (day.open + day.high + day.low + day.close) / 4;
  w.timeWin = timeFactors();
  w.armsIndexWin[0] = day.armsIndex;
  w.indexCloseWin[0] = day.indexClose / 100;
  w.closeWin[0] = day.close;
  benchmark::DoNotOptimize(applyAdjustments(ticker, day.date, w.priceWin, w.closeWin));
  w.lagPriceWin[0] = w.priceWin[0];
  shiftE(s.actualPrices);
  s.actualPrices[0] = w.priceWin[0];
  if (s.actualPrices[14] != 0) s.oscY = oscillator(s.actualPrices);
  if (w.priceWin[9] == 0) return 0;
  trimCases(w);
  s.waitingPrices[s.waiting.count()] = s.actualPrices;
  s.waiting.add(w);
  if (!s.waiting.full()) return 0;
  double estimates[kSetsAtOnce];
  s.waiting.estimates(estimates);
  float rated = 0;
  for (int i = 0; i < kSetsAtOnce; ++i) {
    shiftH(s.predictions);
    s.predictions[0] = estimates[i];
    if (s.predictions[9] == 0) continue;
    const SetRating rating = rateSet(s.waitingPrices[i], s.predictions);
    rated += tToP(rating.tStat) + rating.psee;
  }
  return rated;
}

void BM_ModelDay(benchmark::State& state) {
  state.SetLabel("goal: at most 185 ns (540 days in 0.1 ms)");
  const std::vector<DayRecord> days = sampleDays();
  ModelState model;
  std::size_t next = 0;
  // Fill every window first, so that each timed day runs the whole model.
  for (; next < 20; ++next) modelDay(model, days[next], "WMT");
  const std::size_t allocationsBefore = allocationCount.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(modelDay(model, days[next], "WMT"));
    benchmark::DoNotOptimize(model.oscY);
    if (++next == days.size()) next = 0;
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocationCount.load() - allocationsBefore),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ModelDay);

void BM_EstimateNextDay(benchmark::State& state) {
  // A run fits one set alone only on its last days; its other days go four at a time.
  state.SetLabel("goal: at most 150 ns (one set alone; four at once: BM_FourTrimmedSets)");
  const std::vector<DayRecord> days = sampleDays();
  ModelState model;
  for (std::size_t day = 0; day < 20; ++day) modelDay(model, days[day], "WMT");
  for (auto _ : state) {
    ModelState copy = model;
    benchmark::DoNotOptimize(estimateNextDay(copy.w));
  }
}
BENCHMARK(BM_EstimateNextDay);

// Four trimmed sets fitted side by side, as a run fits its days; the time is that of one set.
void BM_FourTrimmedSets(benchmark::State& state) {
  state.SetLabel("goal: at most 50 ns a set");
  const std::vector<DayRecord> days = sampleDays();
  ModelState model;
  TrimmedSets four;
  for (std::size_t day = 0; day < 20 + kSetsAtOnce; ++day) {
    modelDay(model, days[day], "WMT");
    if (day >= 20) four.add(model.w);
  }
  for (auto _ : state) {
    TrimmedSets copy = four;
    double estimates[kSetsAtOnce];
    copy.estimates(estimates);
    benchmark::DoNotOptimize(estimates);
  }
  state.SetItemsProcessed(state.iterations() * kSetsAtOnce);
  state.counters["ns a set"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSetsAtOnce),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FourTrimmedSets);

// A quiet stock near 1000 in cents that stands still five days at a time: det(S) is close enough
// to 0 for the exact test of singularity to run, which finds the set regular.
void BM_EstimateNextDayQuiet(benchmark::State& state) {
  state.SetLabel("goal: at most 1000 ns");
  RegressionWindows quiet;
  quiet.timeWin = timeFactors();
  for (int k = 0; k < kWindowLength; ++k) {
    const double close = 999.99 + 0.01 * (k / 5);
    quiet.priceWin[k] = k % 5 == 0 ? close + 0.0025 * (k % 2 == 0 ? 1 : -1) : close;
    quiet.lagPriceWin[k] = quiet.priceWin[k];
    quiet.closeWin[k] = close;
    quiet.armsIndexWin[k] = 1 + 0.1 * ((k * 7) % 3 - 1);
    quiet.indexCloseWin[k] = 4.1 + 0.03 * ((k * 5) % 3 - 1);
  }
  for (auto _ : state) {
    RegressionWindows copy = quiet;
    benchmark::DoNotOptimize(estimateNextDay(copy));
  }
}
BENCHMARK(BM_EstimateNextDayQuiet);

}  // namespace
}  // namespace model
