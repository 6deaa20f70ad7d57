// The number reader on any text: it never reads past the text, and a number
// it takes is finite and of the type it was asked for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "common/numbers.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using common::NumberType;
  for (NumberType type : {NumberType::Int16, NumberType::Single, NumberType::Double}) {
    const common::NumberScan scan = common::scanNumber(text, type);
    if (scan.end > text.size()) fuzzing::finding("the scan ends beyond the text", text);
    if (!scan.found || scan.outOfRange) continue;
    if (scan.value.index() != static_cast<std::size_t>(type))
      fuzzing::finding("a number of another type", text);
    const double value = std::visit([](auto v) { return static_cast<double>(v); }, scan.value);
    if (!std::isfinite(value)) fuzzing::finding("a number read as not finite", text);
  }
  return 0;
}
