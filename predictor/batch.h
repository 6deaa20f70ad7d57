#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/stock_files.h"
#include "model/prediction_score.h"
#include "predictor/chart_data.h"
#include "predictor/run.h"

namespace predictor {

// What the prediction run of one ticker left, without a screen: the figures
// of its last day and of its summary.
struct BatchResult {
  std::string ticker;
  std::string error;     // why the run did not reach the end of its data; empty when it did
  double lastDate = 0;   // SP.yymmdd of the last day read
  float lastPrice = 0;   // Price: the uncorrected average price of the last day
  float nextPrice = 0;   // the last day's predicted change applied to its Price
  float perDiff = 0;     // Per.diff of the last day: the predicted percent change
  float lastP = 0;       // Los of the last rated set
  RunAverages averages;  // all 0 when no set was rated
  std::int16_t ratedSets = 0;
  std::int16_t days = 0;         // the days read
  model::PredictionScore score;  // of the predictions in the result file
  // Not run, because its day count is not the market file's (see runBatch).
  bool skipped = false;
  // Not run, or ended early, because a signal asked the batch to end.
  bool interrupted = false;
  // The chart of a run that reached the end of its data, when it was asked for.
  std::shared_ptr<const ChartData> chart;

  bool ran() const { return error.empty(); }
};

// Runs each ticker (in capitals) as menu choice 2 does, without the dialogue,
// the screen and the chart: each writes its TICKER.DAT, and V6C9.DAT and
// V2C9.DAT are left as the runs one after the other leave them, by the last
// ticker that reached the end of its data. With more than one ticker the runs
// share out `threads` threads (0: one per core); no run touches the machine.
// With requiredDays set, a ticker whose stock file does not have that many
// records is skipped, and its result says so in `error`. No file that is the
// market file or a stock file of the directory under another name is written:
// such a result file refuses its ticker, such a dump file every ticker.
// Once an interrupt (platform::interruptSignal) has arrived no further run
// starts, those in progress end with their result files closed on whole
// lines, and no dump is written. With keepCharts, each run that reached the
// end of its data keeps its chart, as the interactive run would show it. The inputs of the
// directory are found anew unless `inputs` gives them.
std::vector<BatchResult> runBatch(const std::vector<std::string>& tickers, unsigned threads = 0,
                                  std::optional<int> requiredDays = std::nullopt,
                                  bool keepCharts = false,
                                  const common::InputFiles* inputs = nullptr);

// The orders of the table: the average of |Ratio| (highest first), the hits
// (highest first), the error and the error against no change (lowest first),
// or the ticker.
enum class BatchOrder { AverageRatio, Hits, Error, Ratio, Ticker };

// The results of the tickers that ran, best first in `order`, ties by
// ticker; those without the figure of the order (no rated set, fewer than
// two scored days) last, by ticker.
std::vector<BatchResult> rankedResults(const std::vector<BatchResult>& results,
                                       BatchOrder order = BatchOrder::AverageRatio);
// The table of the ranked results for a reader, a heading and a line each.
std::string batchTable(const std::vector<BatchResult>& ranked);
// The same as CSV, with a header line; the numbers in the list form.
std::string batchCsv(const std::vector<BatchResult>& ranked);

// The records of a data file of the current directory as the run reads them
// (fieldsPerRecord numbers each), counted up to atMost: a file with more gives
// atMost, one more than a run reads, without being read further. nullopt
// when the file cannot be read as far or ends inside a record.
std::optional<int> recordCountOf(const std::string& fileName, int fieldsPerRecord,
                                 int atMost = common::kMaxRunDays + 1);

// Why no run of a batch may start, or empty: a dump file is the market file
// or a stock file of the directory, through a symbolic or a hard link.
std::string dumpRefusal();
std::string dumpRefusal(const common::InputFiles& inputs);

}  // namespace predictor
