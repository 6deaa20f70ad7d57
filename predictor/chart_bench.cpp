/*
 * Times a complete chart session, from the dialogue's questions through the drawing to quitting,
 * with a scripted driver in place of the keyboard. The series are filled once before the timed
 * loop, and each iteration then starts a new program run that reads them from a shared variable.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/program.h"
#include "platform/machine.h"
#include "predictor/chart.h"
#include "predictor/chart_data.h"

namespace predictor {
namespace {

// Answers the chart's questions from a fixed script, with nothing kept.
class AnsweringDriver : public platform::Driver {
 public:
  explicit AnsweringDriver(std::string_view keys) : keys_(keys) {}
  platform::WaitResult waitForInput(platform::Machine& machine) override {
    if (next_ >= keys_.size()) return platform::WaitResult::EndOfInput;
    char ch = keys_[next_++];
    machine.keyboard.pushChar(ch == '\n' ? platform::kEnter : ch);
    return platform::WaitResult::Input;
  }
  bool redirected() const override { return true; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// Kept at namespace scope because the program body is a captureless lambda turned into a function
// pointer, which cannot carry a reference to local data.
ChartData run;

// A whole chart of a 560-day run: all 547 plottable days with the oscillator.
void wholeChartOf560Days(benchmark::State& state) {
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
  run.ticker = "FMC";
  run.recordCount = kMaxDays;
  run.avgP = 0.0372f;
  for (int i = 10; i <= kMaxDays; ++i) {
    run.date[i] = static_cast<float>(930000 + i);
    run.price[i] = static_cast<float>(30 + 5 * std::sin(i / 30.0) + std::sin(i / 3.0));
    run.pctDiff[i] = static_cast<float>(3 * std::sin(i / 4.0));
    run.osc[i] = static_cast<std::int16_t>(i >= 15 ? 150 + 140 * std::sin(i / 6.0) : 0);
  }
  for (auto _ : state) {
    // One run uses up the script, so each iteration needs a new driver. It asks for 547 records
    // (560 - 13, the largest count accepted) up to record 560 with the oscillator, passes the
    // footer's prompt with an empty line and quits at the next round.
    AnsweringDriver driver("547\n560\nY\n\nQ\n");
    int status = common::runProgram(
        driver, nullptr, "Tollan  ", +[] { showChart(run); });
    if (status != 0) state.SkipWithError("the chart did not end normally");
    benchmark::DoNotOptimize(platform::machine().graphics.pixels().data());
  }
}
BENCHMARK(wholeChartOf560Days)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace predictor
