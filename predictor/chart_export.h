#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics_screen.h"
#include "predictor/chart_data.h"
#include "predictor/chart_scales.h"

namespace predictor {

// The answers to the chart's questions, as the command line gives them.
struct ChartAnswers {
  std::optional<int> records;     // how many records: all that can be plotted when unset
  std::optional<int> lastRecord;  // the last record: the run's last when unset
  bool oscillator = true;
};

// The request the chart dialogue makes of these answers, or in `refusal` why
// it would ask again (more records than can be plotted, a last record
// outside the run), in its own words.
struct ChartRequestOrRefusal {
  std::optional<ChartRequest> request;
  std::string refusal;
};
ChartRequestOrRefusal chartRequestFor(const ChartData& chart, const ChartAnswers& answers);

// The graphics screen of the chart of `request` as the interactive run shows
// it, its texts included, but without the footer's prompt, which asks for a
// key no file can take. Draws on the process's machine, which it resets: for
// the command-line modes only, never while a program runs.
std::unique_ptr<platform::GraphicsScreen> chartPicture(const ChartData& chart,
                                                       const ChartRequest& request);

// Writes `picture` scaled by `scale` as a PNG to `path`: to a temporary name
// in the same directory first, renamed to `path` only when it is complete, so
// that `path` is never a part of a picture. Empty, or why it was not written.
std::string writeChartPng(const platform::GraphicsScreen& picture, int scale,
                          const std::string& path);

}  // namespace predictor
