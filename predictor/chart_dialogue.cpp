#include "predictor/chart_dialogue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/ascii.h"
#include "common/console.h"
#include "common/numbers.h"
#include "platform/text_screen.h"

namespace predictor {
namespace {

using common::Ending;
using common::printNumber;
using common::printText;
using common::setCursor;

// The first records of a run hold no full set of chart values; the dialogue
// offers all but these.
constexpr int kUnplottedDays = 13;

constexpr std::string_view kTotalBefore = "THERE ARE A TOTAL OF";
constexpr std::string_view kTotalAfter = "RECORDS IN THE FILE.";
constexpr std::string_view kPlottableBefore = "THE LAST";
constexpr std::string_view kPlottableAfter = "RECORDS CAN BE PLOTTED ON THE GRAPH";
constexpr std::string_view kRecordsPrompt =
    "ENTER THE NUMBER OF RECORDS TO BE PLOTTED  (Q) TO QUIT";
constexpr std::string_view kQuitAnswer = "Q";
constexpr std::string_view kTooManyBefore = "ONLY";
constexpr std::string_view kTooManyAfter = "RECORDS CAN BE PLOTTED";
constexpr std::string_view kLastRecordPrompt = "ENTER THE LAST RECORD NUMBER TO BE PLOTTED";
constexpr std::string_view kLastRecordRefusal = "RECORD NUMBERS RUN FROM 1 TO";
constexpr std::string_view kOscillatorPrompt =
    "DO YOU WISH TO HAVE THE STOCHASTIC OSCILLATOR PLOTTED(Y/N)";
constexpr std::string_view kYesAnswer = "Y";
constexpr std::string_view kContinuePrompt = "* HIT ENTER TO CONTINUE *";
constexpr int kContinueRow = 23;
constexpr int kContinueColumn = 47;
// What is typed at the footer's prompt stays on its row, so that the chart never scrolls.
constexpr std::size_t kContinueRoom =
    platform::kColumns - (kContinueColumn + kContinuePrompt.size() + 2) + 1;

// The number of records asked for; nothing for a number that does not fit a
// 16-bit integer. Whatever follows the leading number is ignored.
std::optional<int> recordsAnswer(const std::string& answer) {
  common::NumberScan scan = common::scanNumber(answer, common::NumberType::Double);
  if (!scan.found) return 0;
  if (scan.outOfRange) return std::nullopt;
  const double value = std::get<double>(scan.value);
  // lrint rounds half to even as nearbyint does, without the math library;
  // far beyond 16 bits it has no result, and such a number is refused anyway.
  if (!(std::fabs(value) < 65536)) return std::nullopt;
  const long rounded = std::lrint(value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<int>(rounded);
}

}  // namespace

std::optional<ChartRequest> askForChart(std::int16_t recordCount) {
  const std::int16_t plottable = static_cast<std::int16_t>(recordCount - kUnplottedDays);
  ChartRequest request;
  setCursor(7, 1);
  printText(kTotalBefore);
  printNumber(recordCount);
  printText(kTotalAfter, Ending::Line);
  setCursor(8, 1);
  printText(kPlottableBefore);
  printNumber(plottable);
  printText(kPlottableAfter, Ending::Line);
  for (;;) {
    std::string answer;
    setCursor(14, 1);
    const bool typed = common::inputLine(kRecordsPrompt, common::PromptForm::Question,
                                         common::AfterEnter::KeepLine, {&answer});
    if (common::upperCase(answer) == kQuitAnswer) return std::nullopt;
    // An empty answer asks for all that can be plotted.
    std::optional<int> nPlot = typed ? recordsAnswer(answer) : std::optional<int>(plottable);
    // A number too large for a 16-bit integer is too many records, whatever its sign.
    if (!nPlot || *nPlot > plottable) {
      setCursor(13, 1);
      printText(kTooManyBefore);
      printNumber(plottable);
      printText(kTooManyAfter, Ending::Line);
      continue;
    }
    request.nPlot = static_cast<std::int16_t>(*nPlot);
    break;
  }
  // Records past the run's last hold nothing to plot; a run without records
  // keeps the series' own range.
  const std::int16_t lastRecord = recordCount >= 1 ? recordCount : kMaxDays;
  for (;;) {
    setCursor(16, 1);
    const bool typed = common::inputLine(kLastRecordPrompt, common::PromptForm::Question,
                                         common::AfterEnter::LineBreak, {&request.lastRec});
    // An empty answer means the run's last record.
    if (!typed) request.lastRec = lastRecord;
    if (request.lastRec >= 1 && request.lastRec <= lastRecord) break;
    setCursor(17, 1);
    printText(kLastRecordRefusal);
    printNumber(lastRecord, Ending::Line);
  }
  std::string oscAnswer;
  setCursor(18, 1);
  common::inputLine(kOscillatorPrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                    {&oscAnswer});
  request.oscillator = common::upperCase(oscAnswer) == kYesAnswer;
  return request;
}

void waitForContinue() {
  setCursor(kContinueRow, kContinueColumn);
  common::inputAnyLine(kContinuePrompt, common::PromptForm::Question, common::AfterEnter::LineBreak,
                       kContinueRoom);
}

}  // namespace predictor
