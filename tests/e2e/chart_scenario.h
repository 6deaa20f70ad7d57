#pragma once

// A prediction run of the sample stock CC up to its chart of 100 days with
// the oscillator, then on through the chart dialogue to the end: each answer
// with the text that asks for it; and the graphics screen that the same keys
// leave in-process, to compare a real terminal or window with.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "common/program.h"
#include "platform/graphics_screen.h"
#include "platform/machine.h"
#include "predictor/menu.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace e2e {

struct Step {
  const char* prompt;
  const char* keys;
};
inline constexpr Step kToChart[] = {
    {"What number will it be?---->", "2\n"},
    {"stock ticker symbol.", "CC\n"},
    {"HIT A KEY TO START THE PROGRAM.", "x"},
    {"PRESS ANY KEY TO CONTINUE.", "x"},
    {"ENTER THE NUMBER OF RECORDS TO BE PLOTTED", "100\n"},
    {"ENTER THE LAST RECORD NUMBER TO BE PLOTTED", "452\n"},
    {"DO YOU WISH TO HAVE THE STOCHASTIC OSCILLATOR PLOTTED", "Y\n"},
};
inline constexpr Step kAfterChart[] = {
    {"ENTER THE NUMBER OF RECORDS TO BE PLOTTED", "Q\n"},
    {"PRINT THE GRAPH DATA?", "N\n"},
    {"What number will it be?---->", "4\n"},
};
// The title of the window that shows the chart of CC.
inline constexpr const char* kChartTitle = "Tollan chart: CC";

using testing_support::copySampleData;

// The graphics screen as Tollan leaves it at the chart's Enter prompt, from
// the same keys run in-process; null when the run never showed it.
inline std::shared_ptr<const platform::GraphicsScreen> chartInProcess() {
  testing_support::ScratchDir dir;
  copySampleData(dir.path());
  platform::ScriptedDriver driver;
  for (const Step& step : kToChart) driver.type(step.keys);
  driver.type("\n");
  for (const Step& step : kAfterChart) driver.type(step.keys);
  common::runProgram(driver, nullptr, "Tollan  ", predictor::tollanMain);
  for (const platform::ScriptedDriver::Snapshot& snapshot : driver.snapshots) {
    if (snapshot.mode == platform::Mode::Graphics) return snapshot.graphics;
  }
  return nullptr;
}

}  // namespace e2e
