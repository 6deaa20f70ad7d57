#pragma once

#include <string>
#include <vector>

#include "predictor/batch.h"

namespace predictor {

// What `tollan --run` was asked for.
struct BatchRequest {
  std::vector<std::string> tickers;  // as typed; none: every stock file of the directory
  bool csv = false;                  // the table as CSV
  BatchOrder order = BatchOrder::AverageRatio;
};

// Runs the batch of the request in the current directory and prints its table
// on standard output and a line per ticker that did not run on standard
// error. Returns the exit status: 0 only when every ticker asked for ran to
// the end of its data and the table was written.
int runBatchCommand(const BatchRequest& request);

}  // namespace predictor
