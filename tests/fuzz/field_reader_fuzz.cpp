// The file field reader on any file: every field it returns is finite (and
// fits a single where it was asked to), and whatever it refuses ends in a
// notice, never in a crash or a hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "common/program.h"
#include "common/textfiles.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_driver.h"

namespace {
// The fields of a file of the largest input the fuzzer makes, and more.
constexpr int kMostFields = 100000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::WorkDirectory directory;
  const auto visit = directory.enter();
  std::ofstream("IN.ARM", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string input(reinterpret_cast<const char*>(data), size);
  platform::ScriptedDriver driver;
  driver.redirected(true);
  common::runProgram(driver, nullptr, "Tollan  ", [&](common::Files& files) {
    files.openFile("IN.ARM", common::FileMode::Input, 1);
    for (int i = 0; i < kMostFields && !files.atEnd(1); ++i) {
      const bool single = i % 2 == 1;
      const double value = files.readNumber(
          1, i / 6 + 1, single ? common::NumberType::Single : common::NumberType::Double);
      if (!std::isfinite(value) || (single && !std::isfinite(static_cast<float>(value))))
        fuzzing::finding("a field read as not finite", input);
    }
  });
  if (fuzzing::showsNonFinite(fuzzing::withoutQuotedFields(driver.transcript)))
    fuzzing::finding("a notice shows INF or NAN", driver.transcript);
  return 0;
}
