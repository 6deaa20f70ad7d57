#include "predictor/batch_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/console.h"
#include "common/stock_files.h"
#include "predictor/batch.h"

namespace predictor {
namespace {

// The tickers and the day count that a batch runs.
struct BatchPlan {
  std::vector<std::string> tickers;
  std::optional<int> requiredDays;  // set when every stock file of the directory runs
};

// The tickers of the directory's stock files; a file whose ticker is not in
// capitals gets a note instead.
std::vector<std::string> directoryTickers(std::vector<std::string>& notes) {
  std::vector<std::string> tickers;
  for (const std::string& name : common::stockFileNames()) {
    std::string ticker = common::tickerOf(name);
    // A run types its ticker in capitals, so it could never open this file.
    if (common::upperCase(ticker) != ticker) {
      notes.push_back(name + ": the ticker of a stock file is in capitals: not run");
      continue;
    }
    tickers.push_back(std::move(ticker));
  }
  return tickers;
}

// The typed tickers in capitals, or every stock file with the market file's
// day count; nullopt, with the line printed, when the market file cannot be counted.
std::optional<BatchPlan> planOf(const BatchRequest& request, std::vector<std::string>& notes) {
  BatchPlan plan;
  if (!request.tickers.empty()) {
    for (const std::string& ticker : request.tickers) {
      plan.tickers.push_back(common::upperCase(ticker));
    }
    return plan;
  }
  plan.requiredDays = recordCountOf(std::string(common::kMarketFileName), common::kMarketFields);
  if (!plan.requiredDays) {
    const bool exists = std::filesystem::exists(common::kMarketFileName);
    std::fprintf(stderr, "tollan: SPIN.ARM: %s\n",
                 exists ? "does not hold whole records of three numbers" : "File not found");
    return std::nullopt;
  }
  plan.tickers = directoryTickers(notes);
  return plan;
}

bool writeOut(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}

// A note for each ticker that did not run; true when all that were not
// skipped for their day count ran.
bool noteFailures(const std::vector<BatchResult>& results, std::vector<std::string>& notes) {
  bool allRan = true;
  for (const BatchResult& result : results) {
    if (result.ran()) continue;
    notes.push_back(result.ticker + ": " + result.error);
    if (!result.skipped) allRan = false;
  }
  return allRan;
}

}  // namespace

int runBatchCommand(const BatchRequest& request) {
  std::vector<std::string> notes;
  const std::optional<BatchPlan> plan = planOf(request, notes);
  if (!plan) return 1;
  const std::vector<BatchResult> results = runBatch(plan->tickers, 0, plan->requiredDays);
  const std::vector<BatchResult> ranked = rankedResults(results);
  const bool allRan = noteFailures(results, notes) && !ranked.empty();
  bool written = true;
  if (results.empty()) {
    notes.emplace_back("no stock file TICKER.ARM in this directory");
  } else {
    written = writeOut(request.csv ? batchCsv(ranked) : batchTable(ranked));
    if (!written) notes.emplace_back("the table could not be written");
  }
  for (const std::string& note : notes) std::fprintf(stderr, "tollan: %s\n", note.c_str());
  return allRan && written ? 0 : 1;
}

}  // namespace predictor
