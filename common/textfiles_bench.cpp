/*
 * Times Files as it opens a stock file, reads its 3360 numbers one by one and closes it; the file
 * is generated once, before the timed loop.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/textfiles.h"

namespace {

// Reads a 560-day stock file field by field, as a run does: six numbers a day.
void BM_ReadStockFile(benchmark::State& state) {
  state.SetLabel("goal: at most 35 us (10 ns a number)");
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("textfiles_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path previous = std::filesystem::current_path();
  // openFile takes only plain names of the current directory, so the process has to move there.
  std::filesystem::current_path(directory);
  {
    // The fixed seed repeats the same prices, and leaving this block flushes the stream before the
    // first read.
    std::mt19937 random(7);
    std::ofstream out("B.ARM", std::ios::binary);
    char line[80];
    for (int day = 0; day < 560; ++day) {
      // Steps of an eighth fit three decimals exactly: 799 gives 20 + 99.875 = 119.875.
      const double price = 20 + static_cast<double>(random() % 800) / 8;
      std::snprintf(line, sizeof line, "%6d   %7.3f   %7.3f   %7.3f   %7.3f   %7d\r\n",
                    900101 + day, price, price + 0.25, price - 0.125, price + 0.125,
                    static_cast<int>(300 + random() % 5000));
      out << line;
    }
  }
  double sum = 0;
  for (auto _ : state) {
    common::Files files;
    files.openFile("B.ARM", common::FileMode::Input, 1);
    for (int day = 1; day <= 560; ++day) {
      for (int field = 0; field < 6; ++field) sum += files.readNumber(1, day);
    }
    files.closeAll();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 560 * 6);
  // Step out before the directory is deleted.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadStockFile)->Unit(benchmark::kMicrosecond);

}  // namespace
