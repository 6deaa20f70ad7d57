#pragma once

#include <optional>
#include <string>
#include <vector>

#include "predictor/batch.h"
#include "predictor/chart_export.h"

namespace predictor {

// The charts of a batch as PNG files.
struct ChartFiles {
  std::string file;       // --chart: the picture of the one ticker
  std::string directory;  // --charts: DIR/TICKER.png for every ticker that ran
  int scale = 2;          // the whole factor of the graphics screen
  ChartAnswers answers;
};

// What `tollan --run` (or `tollan --chart`, a batch of one ticker without
// its table) was asked for.
struct BatchRequest {
  std::vector<std::string> tickers;  // as typed; none: every stock file of the directory
  bool csv = false;                  // the table as CSV
  BatchOrder order = BatchOrder::AverageRatio;
  bool table = true;  // the table on standard output
  std::optional<ChartFiles> charts;
};

// Runs the batch of the request in the current directory, prints its table
// on standard output and writes the charts asked for, with a line per ticker
// that did not run or whose chart was not written on standard error. Returns
// the exit status: 0 only when every ticker asked for ran to the end of its
// data and the table and every chart were written.
int runBatchCommand(const BatchRequest& request);

}  // namespace predictor
