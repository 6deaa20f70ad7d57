#include "predictor/batch_command.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/ascii.h"
#include "common/console.h"
#include "common/stock_files.h"
#include "platform/machine.h"
#include "platform/signals.h"
#include "predictor/batch.h"

namespace predictor {
namespace {

// The tickers and the day count that a batch runs.
struct BatchPlan {
  std::vector<std::string> tickers;
  std::optional<int> requiredDays;  // set when every stock file of the directory runs
};

// What a directory entry is when it is not a regular file, for its note.
std::string kindOf(const std::filesystem::path& entry) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(entry, error);
  switch (status.type()) {
    case fs::file_type::not_found:
      return "a link to nothing";
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "not readable";
  }
}

// The stock file names of the directory that are not regular files, each with
// its note: a run could not read them, and a user should learn why they were left out.
void noteUnreadableStockFiles(std::vector<std::string>& notes) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == common::kMarketFileName || !name.ends_with(common::kStockFileExtension)) continue;
    if (name.size() == common::kStockFileExtension.size() || !common::isPlainFileName(name)) {
      continue;
    }
    std::error_code ignored;
    if (it->is_regular_file(ignored)) continue;
    found.push_back(name + " is " + kindOf(it->path()) + ", not a regular file: not run");
  }
  std::sort(found.begin(), found.end());
  notes.insert(notes.end(), found.begin(), found.end());
}

// The tickers of the directory's stock files; a file that is not a regular
// file or whose ticker is not in capitals gets a note instead.
std::vector<std::string> directoryTickers(std::vector<std::string>& notes) {
  noteUnreadableStockFiles(notes);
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
    std::fprintf(stderr, "tollan: %s: %s\n", common::kMarketFileName.data(),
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

// The chart of each ticker that ran, as the interactive run would show it for
// the answers; a note for each that could not be drawn or written. True when
// all were written.
bool writeCharts(const std::vector<BatchResult>& ran, const ChartFiles& charts,
                 std::vector<std::string>& notes) {
  bool all = true;
  for (const BatchResult& result : ran) {
    if (!result.chart) continue;
    const ChartRequestOrRefusal request = chartRequestFor(*result.chart, charts.answers);
    if (!request.request) {
      notes.push_back(result.ticker + ": " + request.refusal);
      all = false;
      continue;
    }
    const std::string path =
        charts.directory.empty()
            ? charts.file
            : (std::filesystem::path(charts.directory) / (result.ticker + ".png")).string();
    const std::string failure =
        writeChartPng(*chartPicture(*result.chart, *request.request), charts.scale, path);
    if (!failure.empty()) {
      notes.push_back(failure);
      all = false;
    }
  }
  return all;
}

// The batch after its checks: the tickers' runs, the table, the charts and the notes.
int runAndReport(const BatchRequest& request, const common::InputFiles& inputs) {
  std::vector<std::string> notes;
  const std::optional<BatchPlan> plan = planOf(request, notes);
  if (!plan) return 1;
  const std::vector<BatchResult> results =
      runBatch(plan->tickers, 0, plan->requiredDays, request.charts.has_value(), &inputs);
  if (platform::interruptSignal) {
    const auto done = std::count_if(results.begin(), results.end(),
                                    [](const BatchResult& r) { return !r.interrupted; });
    std::fprintf(stderr, "tollan: interrupted: %ld of %zu tickers done\n", static_cast<long>(done),
                 results.size());
    return platform::interruptStatus();
  }
  const std::vector<BatchResult> ranked = rankedResults(results, request.order);
  const bool allRan = noteFailures(results, notes) && !ranked.empty();
  bool written = true;
  if (results.empty()) {
    notes.emplace_back("no stock file TICKER.ARM in this directory");
  } else if (request.table) {
    written = writeOut(request.csv ? batchCsv(ranked) : batchTable(ranked));
    if (!written) notes.emplace_back("the table could not be written");
  }
  if (request.charts && !writeCharts(ranked, *request.charts, notes)) written = false;
  for (const std::string& note : notes) std::fprintf(stderr, "tollan: %s\n", note.c_str());
  return allRan && written ? 0 : 1;
}

}  // namespace

int runBatchCommand(const BatchRequest& request) {
  // A signal lets the runs in progress close their files on whole lines
  // instead of ending the process in the middle of a write; a broken pipe
  // keeps ending it, which it only can once every file is closed.
  platform::interruptSignal = 0;
  platform::installInterruptHandlers();
  std::signal(SIGPIPE, SIG_DFL);
  // A file size limit (ulimit -f) then fails the write as a full disk does,
  // instead of killing the process with a result file cut in a line.
  struct Restore {
    void (*fileSizeAction)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ~Restore() {
      std::signal(SIGXFSZ, fileSizeAction);
      platform::restoreInterruptHandlers();
    }
  } restore;
  // A folder for the charts that is not there would leave every run without its chart.
  if (request.charts && !request.charts->directory.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(request.charts->directory, error)) {
      std::fprintf(stderr, "tollan: %s: not a directory\n", request.charts->directory.c_str());
      return 1;
    }
  }
  // A dump file that is an input would be written over by every ticker's run: none starts.
  const common::InputFiles inputs;
  if (const std::string refusal = dumpRefusal(inputs); !refusal.empty()) {
    std::fprintf(stderr, "tollan: %s\n", refusal.c_str());
    return 1;
  }
  try {
    return runAndReport(request, inputs);
  } catch (const platform::ProgramExit& exit) {
    // Interrupted while the market file was counted: nothing was written.
    return exit.status;
  }
}

}  // namespace predictor
