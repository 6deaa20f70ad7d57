// A whole import in-process on any CSV files (the input split at NUL bytes
// into the index, the Arms index and two stock files), over an old set of
// files: an import that succeeds leaves a set in step (the same dates line by
// line in SPIN.ARM, A.ARM and B.ARM, no more than the days asked for, every
// line whole and every figure finite, no INF or NAN); one that fails leaves
// the old set as it was. Neither leaves a .new file or a journal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "appender/import.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kDays = 40;
const std::vector<std::string> kOutputs = {"SPIN.ARM", "A.ARM", "B.ARM"};
constexpr std::string_view kOld = "old\r\n";

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a file, each ended by CR LF; a line without one is a finding.
std::vector<std::string> crlfLines(const std::string& name) {
  const std::string text = readFile(name);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) fuzzing::finding("a line without its end", name);
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The figures of a line, split at `separator` (and the blanks around them); a
// field that is not a finite number is a finding.
std::vector<double> figures(const std::string& line, char separator, const std::string& name) {
  std::vector<double> values;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = separator == ' ' ? line.find_first_not_of(' ', at) : at;
    if (end == std::string::npos) break;
    const std::size_t stop = std::min(line.find(separator, end), line.size());
    const std::string field = line.substr(end, stop - end);
    char* rest = nullptr;
    const double value = std::strtod(field.c_str(), &rest);
    if (field.empty() || *rest != '\0' || !std::isfinite(value))
      fuzzing::finding("a malformed line in " + name, line);
    values.push_back(value);
    at = stop + 1;
  }
  return values;
}

void checkInStep() {
  const std::vector<std::string> market = crlfLines("SPIN.ARM");
  if (market.empty() || market.size() > kDays)
    fuzzing::finding("days written", readFile("SPIN.ARM"));
  for (const std::string& name : {"A.ARM", "B.ARM"}) {
    const std::vector<std::string> stock = crlfLines(name);
    if (stock.size() != market.size()) fuzzing::finding("files out of step", name);
    for (std::size_t i = 0; i < stock.size(); ++i) {
      const std::vector<double> day = figures(stock[i], ' ', name);
      const std::vector<double> marketDay = figures(market[i], ',', "SPIN.ARM");
      if (day.size() != 6 || marketDay.size() != 3) fuzzing::finding("a malformed line", stock[i]);
      if (day[0] != marketDay[0])
        fuzzing::finding("dates out of step", stock[i] + " / " + market[i]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::WorkDirectory directory;
  const auto visit = directory.enter();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const char* inputs[] = {"index.csv", "arms.csv", "a.csv", "b.csv"};
  for (const char* name : inputs) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::ofstream(name, std::ios::binary) << input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  for (const std::string& name : kOutputs) std::ofstream(name, std::ios::binary) << kOld;

  appender::ImportOptions options;
  options.indexFile = "index.csv";
  options.armsFile = "arms.csv";
  options.stockFiles = {"a.csv", "b.csv"};
  options.days = kDays;
  options.skipBadRows = size % 2 == 1;
  const appender::ImportOutcome outcome = appender::runImport(options);

  for (const std::string& name : kOutputs) {
    const std::string text = readFile(name);
    if (fuzzing::showsNonFinite(text)) fuzzing::finding(name + " shows INF or NAN", text);
    if (outcome.status != 0 && text != kOld)
      fuzzing::finding("a failed import changed " + name, text);
  }
  if (outcome.status == 0) checkInStep();
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".new") || name == "DORVANE.JNL") fuzzing::finding("left behind", name);
  }
  return 0;
}
