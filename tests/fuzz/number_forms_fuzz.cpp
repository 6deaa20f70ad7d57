// The number forms on any value and any template: a finite value never shows
// as INF or NAN, the free form keeps to its length, and the list form of a
// finite value reads back as that value to its precision.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "common/numbers.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using common::Number;

common::Number numberFrom(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return in.ConsumeIntegral<std::int16_t>();
    case 1:
      return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    default:
      return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
  }
}

double asDouble(const Number& value) {
  return std::visit([](auto v) { return static_cast<double>(v); }, value);
}

// Reads the list form back as the value's own type and compares: within
// half a unit of the last digit kept and the rounding to the type.
void checkReadsBack(const Number& value, const std::string& list) {
  const double v = asDouble(value);
  const bool single = std::holds_alternative<float>(value);
  const bool isDouble = std::holds_alternative<double>(value);
  if (!single && !isDouble) return;
  // The 16-digit form of the very largest doubles rounds above the largest double.
  if (std::fabs(v) > 1.7976931348623e308) return;
  const double smallest =
      single ? std::numeric_limits<float>::min() : std::numeric_limits<double>::min();
  if (v != 0 && std::fabs(v) < smallest) return;  // subnormals keep fewer digits
  const common::NumberScan scan =
      common::scanNumber(list, single ? common::NumberType::Single : common::NumberType::Double);
  if (!scan.found || scan.outOfRange || scan.end != list.size())
    fuzzing::finding("a list form that does not read back", list);
  const double back = asDouble(scan.value);
  const double tolerance = std::fabs(v) * (single ? 6.5e-7 : 7e-16);
  if (std::fabs(back - v) > tolerance) fuzzing::finding("a list form that reads back wrong", list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::string templ = in.ConsumeRandomLengthString(64);
  // Letters in the template are its own text, which might spell INF; they go.
  for (char& ch : templ) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) ch = '_';
  }
  std::vector<Number> values;
  bool allFinite = true;
  while (values.size() < 6 && in.remaining_bytes() > 0) {
    const Number value = numberFrom(in);
    values.push_back(value);
    const bool finite = std::isfinite(asDouble(value));
    allFinite = allFinite && finite;
    const std::string free = common::formatFree(value);
    const std::string list = common::listForm(value);
    if (free.size() > 23 || list.size() > 23) fuzzing::finding("a free form too long", free);
    if (finite && (fuzzing::showsNonFinite(free) || fuzzing::showsNonFinite(list)))
      fuzzing::finding("a finite value shown as not finite", free);
    if (finite) checkReadsBack(value, list);
  }
  const std::string text = common::formatTemplate(templ, values);
  if (text.size() > (templ.size() + 30) * (values.size() + 1))
    fuzzing::finding("a template form too long", text);
  if (allFinite && fuzzing::showsNonFinite(text))
    fuzzing::finding("a finite value shown as not finite in a template", text);
  return 0;
}
