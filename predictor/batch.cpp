#include "predictor/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "common/console.h"
#include "common/numbers.h"
#include "common/parallel.h"
#include "common/stock_files.h"
#include "common/stop.h"
#include "common/textfiles.h"
#include "platform/machine.h"
#include "predictor/chart_series.h"
#include "predictor/datafiles.h"
#include "predictor/dumps.h"
#include "predictor/run.h"
#include "predictor/run_state.h"

namespace predictor {
namespace {

using common::kStockFields;
constexpr int kCountChannel = 1;
// The day loop and its error text use kMaxDays; a change to one of the two limits alone must not
// compile.
static_assert(kMaxDays == common::kMaxRunDays);

constexpr std::string_view kCsvHeader =
    "ticker,last_date,last_price,next_price,change_pct,p_last,avg_p,avg_ratio,days,hits_pct,"
    "error_pct,error_vs_no_change\n";

// The last sets of a run that reached the end of its data, kept for the dumps.
struct FinalSets {
  model::RegressionWindows windows;
  model::History actualPrices{};
  model::Window predictions{};
};

// The slot of one ticker. finalSets is filled only by a run that ended normally, and writeDumps
// relies on that to choose its run.
struct TickerRun {
  BatchResult result;
  std::optional<FinalSets> finalSets;
};

// Where a run was when it stopped, for its error line.
enum class Stage { StockFile, MarketFile, ResultFile, Days };

std::string stopText(const common::StopNotice& stop, Stage stage, const RunState& run) {
  const std::string stockFile = common::stockFileOf(run.chart.ticker);
  const std::string marketFile(common::kMarketFileName);
  switch (stage) {
    case Stage::StockFile:
      return stop.message + " when opening " + stockFile;
    case Stage::MarketFile:
      return stop.message + " when opening " + marketFile;
    case Stage::ResultFile:
      return stop.message + " when opening " + common::resultFileOf(run.chart.ticker);
    case Stage::Days:
      break;
  }
  if (stop.failedWrite) return stopMessage(stop, common::resultFileOf(run.chart.ticker));
  // A notice about a data file names the file and where in it already.
  if (stop.message.starts_with(stockFile) || stop.message.starts_with(marketFile))
    return stop.message;
  return stop.message + " at day " + std::to_string(run.n);
}

void takeFigures(const RunState& run, BatchResult& result) {
  result.lastDate = run.market.mktDate;
  result.lastPrice = run.price;
  result.perDiff = run.perDiff;
  result.nextPrice = static_cast<float>(static_cast<double>(run.price) *
                                        (1 + static_cast<double>(run.perDiff) / 100));
  result.lastP = run.los;
  result.averages = averagesOf(run);
  result.ratedSets = run.ratedCount;
  result.days = run.n;
  result.score = run.score;
}

// A record count as a message gives it: past what a run reads, only that it is more.
std::string daysText(int days) {
  return days > kMaxDays ? "more than " + std::to_string(kMaxDays) : std::to_string(days);
}

// The reason a file the batch writes must not be written, or empty: it is
// the market file or a stock file under another name.
std::string linkRefusal(const common::InputFiles& inputs, const std::string& output) {
  const std::string input = inputs.sameFileAs(output);
  return input.empty() ? input : output + " is the same file as " + input + ": not run";
}

// True, with the reason in `result`, when the ticker must not run at all: the
// batch was interrupted, its stock file lacks the market file's day count, or
// its result file would be a dump file or an input. A stock file counted stays
// open on the run's channel of `files`.
bool refusedBeforeStart(const std::string& ticker, const common::InputFiles& inputs,
                        std::optional<int> requiredDays, common::Files& files,
                        BatchResult& result) {
  if (platform::interruptSignal) {
    result.interrupted = true;
    result.error = "not run: the batch was interrupted";
    return true;
  }
  if (requiredDays) {
    const std::string name = common::stockFileOf(ticker);
    std::optional<int> days;
    try {
      // Counted on the run's own channel, which keeps the fields for the run.
      files.openFile(name, common::FileMode::Input, kStockChannel);
      days = files.countRecords(kStockChannel, kStockFields, common::kMaxRunDays + 1);
    } catch (const common::StopNotice&) {
      days = std::nullopt;
    } catch (const platform::ProgramExit&) {
      result.interrupted = true;
      result.error = "not run: the batch was interrupted";
      return true;
    }
    if (days != requiredDays) {
      result.skipped = true;
      result.error = days ? name + " has " + daysText(*days) + " days, " +
                                std::string(common::kMarketFileName) + " " +
                                daysText(*requiredDays) + ": not run"
                          : name + " does not hold whole records of six numbers: not run";
      return true;
    }
  }
  // The dumps are written after all runs, so such a result file would be overwritten by them.
  const std::string resultFile = common::resultFileOf(ticker);
  if (std::find(kDumpFiles.begin(), kDumpFiles.end(), resultFile) != kDumpFiles.end()) {
    result.error = resultFile + " is the name of a dump file: not run";
    return true;
  }
  if (common::isPlainFileName(resultFile)) result.error = linkRefusal(inputs, resultFile);
  return !result.error.empty();
}

// How the day loop ended: as a day ended it, or at a day whose dates differ.
struct DaysRead {
  DayEnd end = DayEnd::Next;
  bool datesDiffer = false;
};

// The day loop of runPrediction without its screen: days 1 to 560 at most.
DaysRead readDays(common::Files& files, RunState& run) {
  DaysRead read;
  for (run.n = 1; run.n <= kMaxDays; ++run.n) {
    if (enterDay(files, run).datesDiffer) {
      read.datesDiffer = true;
      return read;
    }
    read.end = rateDay(files, run);
    if (read.end != DayEnd::Next) break;
  }
  if (run.n > kMaxDays) run.n = kMaxDays;
  return read;
}

// Why a run that ended this way did not reach the end of its data; empty when it did.
std::string endText(DayEnd end, const RunState& run) {
  const std::string stockFile = common::stockFileOf(run.chart.ticker);
  const std::string marketFile(common::kMarketFileName);
  switch (end) {
    case DayEnd::EarlyEnd:
      return stockFile + " ends at day " + std::to_string(run.n) + ", " + marketFile +
             " has more records";
    case DayEnd::MarketEarlyEnd:
      return marketFile + " ends at day " + std::to_string(run.n) + ", " + stockFile +
             " has more records";
    case DayEnd::Next:
      return "the files have more than " + std::to_string(kMaxDays) +
             " days; a run reads the first " + std::to_string(kMaxDays) + ", up to " +
             common::listForm(run.market.mktDate);
    case DayEnd::NormalEnd:
      break;
  }
  return {};
}

// How many runs of a batch may go alone to learn the market's trimmed windows: each that stops
// early (a stock file of other days, say) keeps the others waiting.
constexpr std::size_t kLearningRuns = 4;

// What the runs of a batch share: the market file's counted fields and its trimmed windows, which
// runs learn while they go one at a time and share once they go at once.
struct SharedMarket {
  std::optional<common::Files::CountedFile> counted;
  model::MarketTrims trims;
  bool learning = true;
};

// One ticker's run, as menu choice 2 makes it without the screen; a stop ends only this run.
void runTicker(const std::string& ticker, const common::InputFiles& inputs,
               std::optional<int> requiredDays, bool keepChart, SharedMarket& shared,
               TickerRun& out) {
  BatchResult& result = out.result;
  result.ticker = ticker;
  common::Files files;
  if (refusedBeforeStart(ticker, inputs, requiredDays, files, result)) return;
  auto run = std::make_unique<RunState>();
  run->chart.ticker = ticker;
  const std::optional<common::Files::CountedFile>& market = shared.counted;
  if (shared.learning) {
    run->learningMarket = &shared.trims;
  } else {
    run->sharedMarket = &shared.trims;
  }
  Stage stage = Stage::StockFile;
  try {
    // Both inputs first, so that the result file is written over only when the run can start.
    if (!requiredDays) {
      files.openFile(common::stockFileOf(ticker), common::FileMode::Input, kStockChannel);
    }
    stage = Stage::MarketFile;
    if (market) {
      files.openCounted(common::kMarketFileName, kMarketChannel, *market);
    } else {
      openMarketFile(files);
    }
    stage = Stage::ResultFile;
    files.openFile(common::resultFileOf(ticker), common::FileMode::Output, kResultChannel);
    stage = Stage::Days;
    const DaysRead read = readDays(files, *run);
    if (read.datesDiffer) {
      result.error = dateSequenceText(*run);
      return;
    }
    files.closeAll();
    takeFigures(*run, result);
    result.error = endText(read.end, *run);
    if (read.end == DayEnd::NormalEnd) {
      out.finalSets = FinalSets{run->windows, run->actualPrices, run->predictions};
      if (keepChart) {
        auto chart = std::make_shared<ChartData>(run->chart);
        // As the summary gives it to the chart's footer.
        if (run->ratedCount > 0) chart->avgP = result.averages.avgP;
        result.chart = std::move(chart);
      }
    }
  } catch (const common::StopNotice& stop) {
    result.error = stopText(stop, stage, *run);
  } catch (const platform::ProgramExit&) {
    // The files close on their finished lines as this run's Files goes.
    result.interrupted = true;
    result.error = "interrupted at day " + std::to_string(run->n);
  } catch (const std::exception& failure) {
    result.error = failure.what();
  }
}

// Refuses each ticker whose result file is, through a link, a dump file or
// the result file of an earlier ticker: two runs would write into one file,
// or the dumps over its results.
void refuseSharedResultFiles(const std::vector<std::string>& tickers,
                             std::vector<TickerRun>& runs) {
  const auto fileOf = [](const std::string& name) -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat info {};
    // Devices such as /dev/null may well take the output of many runs.
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
  };
  std::map<std::pair<dev_t, ino_t>, std::string> outputs;
  for (std::string_view dump : {kRegressionDumpFile, kLastSetDumpFile}) {
    if (const auto file = fileOf(std::string(dump))) outputs.try_emplace(*file, dump);
  }
  for (std::size_t i = 0; i < tickers.size(); ++i) {
    const std::string resultFile = common::resultFileOf(tickers[i]);
    if (!common::isPlainFileName(resultFile)) continue;
    const auto file = fileOf(resultFile);
    if (!file) continue;
    const auto [first, added] = outputs.try_emplace(*file, resultFile);
    if (added || first->second == resultFile) continue;
    runs[i].result.ticker = tickers[i];
    runs[i].result.error = resultFile + " is the same file as " + first->second + ": not run";
  }
}

// The market file's fields, read once for every run of the batch when they can be read to its
// end; each run takes them while its file is still the one read (an interrupt here is seen
// again by every run, which then does not start).
std::optional<common::Files::CountedFile> countedMarketFile() {
  try {
    common::Files files;
    files.openFile(common::kMarketFileName, common::FileMode::Input, kMarketChannel);
    // A file of more records than a run reads is not read to its end, and so not kept.
    if (!files.countRecords(kMarketChannel, common::kMarketFields, kMaxDays + 1)) {
      return std::nullopt;
    }
    return files.countedFile(kMarketChannel);
  } catch (const common::StopNotice&) {
    return std::nullopt;
  } catch (const platform::ProgramExit&) {
    return std::nullopt;
  }
}

std::string dumpNames() {
  return std::string(kRegressionDumpFile) + " and " + std::string(kLastSetDumpFile);
}

// The dumps of the last run that reached the end of its data, as that run
// would have left them; a failure to write them is that run's error.
void writeDumps(std::vector<TickerRun>& runs) {
  auto last = std::find_if(runs.rbegin(), runs.rend(),
                           [](const TickerRun& run) { return run.finalSets.has_value(); });
  if (last == runs.rend()) return;
  try {
    common::Files files;
    dumpRegressionSet(last->finalSets->windows, files);
    dumpLastSet(last->finalSets->actualPrices, last->finalSets->predictions, files);
    files.closeAll();
  } catch (const common::StopNotice& stop) {
    last->result.error =
        stop.failedWrite ? stopMessage(stop, "") : stop.message + " when writing " + dumpNames();
  } catch (const platform::ProgramExit&) {
    last->result.interrupted = true;
    last->result.error = "interrupted when writing " + dumpNames();
  }
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A score figure in the table, "-" where there is none.
std::string shown(std::optional<double> value, int decimals) {
  return value ? fixed(*value, decimals) : "-";
}

// A score figure in the CSV: single precision, as every other figure there; empty where none.
std::string listed(std::optional<double> value) {
  return value ? common::listForm(static_cast<float>(*value)) : "";
}

// Text wider than the column is returned whole. The size test also keeps the unsigned subtraction
// from wrapping round to a huge count.
std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::optional<int> recordCountOf(const std::string& fileName, int fieldsPerRecord, int atMost) {
  try {
    common::Files files;
    files.openFile(fileName, common::FileMode::Input, kCountChannel);
    return files.countRecords(kCountChannel, fieldsPerRecord, atMost);
  } catch (const common::StopNotice&) {
    return std::nullopt;
  }
}

std::string dumpRefusal() { return dumpRefusal(common::InputFiles()); }

std::string dumpRefusal(const common::InputFiles& inputs) {
  for (std::string_view dump : kDumpFiles) {
    if (std::string refusal = linkRefusal(inputs, std::string(dump)); !refusal.empty()) {
      return refusal;
    }
  }
  return {};
}

std::vector<BatchResult> runBatch(const std::vector<std::string>& tickers, unsigned threads,
                                  std::optional<int> requiredDays, bool keepCharts,
                                  const common::InputFiles* given) {
  // A ticker named twice runs once: two runs would write the same result file.
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& ticker : tickers) {
    if (seen.insert(ticker).second) unique.push_back(ticker);
  }
  std::vector<TickerRun> runs(unique.size());
  // The inputs are found once: each is a look at every stock file of the directory.
  const std::optional<common::InputFiles> found =
      given == nullptr ? std::optional<common::InputFiles>(std::in_place) : std::nullopt;
  const common::InputFiles& inputs = given != nullptr ? *given : *found;
  if (const std::string refusal = dumpRefusal(inputs); !refusal.empty()) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      runs[i].result.ticker = unique[i];
      runs[i].result.error = refusal;
    }
  } else {
    refuseSharedResultFiles(unique, runs);
    SharedMarket market{.counted = countedMarketFile(), .trims = {}, .learning = true};
    // The first runs go one after the other until one has read its days to the end, and so
    // learnt the market's trimmed windows; the others then run at once and share them.
    std::vector<bool> done(runs.size(), false);
    for (std::size_t i = 0; i < runs.size() && i < kLearningRuns; ++i) {
      if (!runs[i].result.error.empty()) continue;
      runTicker(unique[i], inputs, requiredDays, keepCharts, market, runs[i]);
      done[i] = true;
      if (runs[i].finalSets) break;
    }
    market.learning = false;
    common::forEachInParallel(runs.size(), threads, [&](std::size_t i) {
      if (!done[i] && runs[i].result.error.empty()) {
        runTicker(unique[i], inputs, requiredDays, keepCharts, market, runs[i]);
      }
    });
    // The dumps belong to a batch that reached its end.
    if (!platform::interruptSignal) writeDumps(runs);
  }
  std::vector<BatchResult> results;
  results.reserve(runs.size());
  for (TickerRun& run : runs) results.push_back(std::move(run.result));
  return results;
}

std::vector<BatchResult> rankedResults(const std::vector<BatchResult>& results, BatchOrder order) {
  std::vector<BatchResult> ranked;
  for (const BatchResult& result : results) {
    if (result.ran()) ranked.push_back(result);
  }
  // The figure a result is ranked by, larger first; nothing sorts it last.
  const auto key = [order](const BatchResult& r) -> std::optional<double> {
    const auto lower = [](std::optional<double> v) { return v ? std::optional(-*v) : v; };
    switch (order) {
      case BatchOrder::AverageRatio:
        return r.ratedSets > 0 ? std::optional<double>(r.averages.avgAbsRatio) : std::nullopt;
      case BatchOrder::Hits:
        return r.score.hitsPercent();
      case BatchOrder::Error:
        return lower(r.score.errorPercent());
      case BatchOrder::Ratio:
        return lower(r.score.againstNoChange());
      case BatchOrder::Ticker:
        break;
    }
    return 0.0;
  };
  std::stable_sort(ranked.begin(), ranked.end(), [&](const BatchResult& a, const BatchResult& b) {
    const std::optional<double> ka = key(a), kb = key(b);
    if (ka.has_value() != kb.has_value()) return ka.has_value();
    if (ka && *ka != *kb) return *ka > *kb;
    return a.ticker < b.ticker;
  });
  return ranked;
}

std::string batchTable(const std::vector<BatchResult>& ranked) {
  std::size_t tickerWidth = 6;
  for (const BatchResult& result : ranked) {
    tickerWidth = std::max(tickerWidth, result.ticker.size());
  }
  struct Column {
    std::string_view heading;
    std::size_t width;
  };
  static constexpr Column kColumns[] = {{"Last date", 9}, {"Last price", 10}, {"Next price", 10},
                                        {"Change %", 8},  {"p last", 7},      {"Avg p", 7},
                                        {"Avg ratio", 9}, {"Days", 4},        {"Hits %", 6},
                                        {"Error %", 7},   {"Vs none", 7}};
  std::string table = padRight("Ticker", tickerWidth);
  for (const Column& column : kColumns) {
    table += "  " + padLeft(std::string(column.heading), column.width);
  }
  table += '\n';
  for (const BatchResult& r : ranked) {
    const bool rated = r.ratedSets > 0;
    const std::string none = "-";
    const std::string cells[] = {
        fixed(r.lastDate, 0),
        fixed(r.lastPrice, 3),
        fixed(r.nextPrice, 3),
        fixed(r.perDiff, 2),
        rated ? fixed(r.lastP, 4) : none,
        rated ? fixed(r.averages.avgP, 4) : none,
        rated ? fixed(r.averages.avgAbsRatio, 3) : none,
        std::to_string(r.days),
        shown(r.score.hitsPercent(), 1),
        shown(r.score.errorPercent(), 3),
        shown(r.score.againstNoChange(), 3),
    };
    table += padRight(r.ticker, tickerWidth);
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      table += "  " + padLeft(cells[i], kColumns[i].width);
    }
    table += '\n';
  }
  return table;
}

std::string batchCsv(const std::vector<BatchResult>& ranked) {
  std::string csv(kCsvHeader);
  for (const BatchResult& r : ranked) {
    const bool rated = r.ratedSets > 0;
    const std::string fields[] = {
        common::listForm(r.lastDate),
        common::listForm(r.lastPrice),
        common::listForm(r.nextPrice),
        common::listForm(r.perDiff),
        rated ? common::listForm(r.lastP) : "",
        rated ? common::listForm(r.averages.avgP) : "",
        rated ? common::listForm(r.averages.avgAbsRatio) : "",
        std::to_string(r.days),
        listed(r.score.hitsPercent()),
        listed(r.score.errorPercent()),
        listed(r.score.againstNoChange()),
    };
    csv += r.ticker;
    for (const std::string& field : fields) csv += ',' + field;
    csv += '\n';
  }
  return csv;
}

}  // namespace predictor
