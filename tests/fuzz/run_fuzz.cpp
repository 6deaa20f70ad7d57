// A whole prediction run in-process on any market and stock file (the input
// split at its first NUL byte), through the summary, a chart and the listing:
// nothing that the run writes to a file or shows on the screen is INF or NAN.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/program.h"
#include "predictor/menu.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_driver.h"

namespace {

// The run, the summary key, a chart of the last 12 days of 30 with the
// oscillator, the chart's end, the listing on the screen and its pages.
constexpr std::string_view kKeys = "2\nFZ\n  12\n30\nY\n\nq\nYS      ";

std::string readFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::WorkDirectory directory;
  const auto visit = directory.enter();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  if (split == std::string_view::npos) split = input.size() / 2;
  std::ofstream("SPIN.ARM", std::ios::binary) << input.substr(0, split);
  std::ofstream("FZ.ARM", std::ios::binary) << input.substr(std::min(split + 1, input.size()));

  platform::ScriptedDriver driver;
  driver.redirected(true).type(kKeys);
  common::runProgram(driver, nullptr, "Tollan  ", predictor::tollanMain);

  for (const char* name : {"FZ.DAT", "V6C9.DAT", "V2C9.DAT"}) {
    if (fuzzing::showsNonFinite(readFile(name))) fuzzing::finding(name, readFile(name));
  }
  if (fuzzing::showsNonFinite(fuzzing::withoutQuotedFields(driver.transcript)))
    fuzzing::finding("the transcript shows INF or NAN", driver.transcript);
  for (const platform::ScriptedDriver::Snapshot& shot : driver.snapshots) {
    for (int row = 1; row <= 25; ++row) {
      const std::string text = shot.text.rowText(row);
      if (fuzzing::showsNonFinite(fuzzing::withoutQuotedFields(text)))
        fuzzing::finding("the screen shows INF or NAN", text);
    }
  }
  return 0;
}
