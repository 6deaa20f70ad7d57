/*
 * Reads a command line with getopt_long from a caller's table of options, answers what was given,
 * and prints help, version and usage errors. readOptions numbers each option through valueOf,
 * hands the table to getopt_long and turns the number it returns back into an option with specOf;
 * a refused argument ends the reading with a message from refusal. The printing functions return 0
 * on success, 1 when output fails and 2 for a usage error.
 */
#include "common/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/version.h"

namespace common {
namespace {

// The value getopt_long returns for an option without a letter: past every character.
constexpr int kFirstLongValue = 256;

// A letter is at most 255 as an unsigned char, so it cannot meet the numbers from 256 up: an
// option without a letter at index 2 gets 258.
int valueOf(const OptionSpec& spec, std::size_t index) {
  return spec.letter != 0 ? static_cast<unsigned char>(spec.letter)
                          : kFirstLongValue + static_cast<int>(index);
}

const OptionSpec* specOf(std::span<const OptionSpec> specs, int value) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (valueOf(specs[i], i) == value) return &specs[i];
  }
  return nullptr;
}

std::string longForm(std::string_view name) { return "--" + std::string(name); }

// Why getopt_long refused argv[optind - 1], in the program's own words.
std::string refusal(std::span<const OptionSpec> specs, const char* arg, int letter) {
  // A known option is refused when its value is missing or when it was given one it does not take;
  // takesValue tells which.
  if (const OptionSpec* spec = letter != 0 ? specOf(specs, letter) : nullptr) {
    return longForm(spec->name) + (spec->takesValue ? " needs a value" : " takes no value");
  }
  if (letter != 0) return "unknown option '-" + std::string(1, static_cast<char>(letter)) + "'";
  std::string_view typed = arg;
  // Cuts the dashes and any value: --ver=3 leaves ver. Without an equals sign the length is huge
  // and substr stops at the end.
  const std::string_view name = typed.substr(2, typed.find('=') - 2);
  const auto matches = std::count_if(specs.begin(), specs.end(), [&](const OptionSpec& spec) {
    return !name.empty() && spec.name.starts_with(name);
  });
  if (matches > 1) return "ambiguous option '" + std::string(typed) + "'";
  return "unknown option '" + std::string(typed) + "'";
}

int printWhole(std::string_view program, std::string_view text, std::FILE* out) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Buffered output may fail only when it is written out, so the flush comes before success is
  // reported.
  if (std::fflush(out) == 0 && written) return 0;
  std::fprintf(stderr, "%.*s: standard output: %s\n", static_cast<int>(program.size()),
               program.data(), std::strerror(errno));
  return 1;
}

}  // namespace

bool CommandLine::has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const Given& given) { return given.name == name; });
}

// Searches from the back, so the last of repeated options counts. An option given without a value
// yields an empty string, not nullopt.
std::optional<std::string> CommandLine::value(std::string_view name) const {
  auto last = std::find_if(options.rbegin(), options.rend(),
                           [&](const Given& given) { return given.name == name; });
  if (last == options.rend()) return std::nullopt;
  return last->value;
}

// Names the first other option, or else the first operand; repeating the same option is no error.
std::optional<std::string> CommandLine::aloneError(std::string_view name) const {
  std::string other;
  for (const Given& given : options) {
    if (given.name != name) {
      other = longForm(given.name);
      break;
    }
  }
  if (other.empty() && !operands.empty()) other = operands.front();
  if (other.empty()) return std::nullopt;
  return longForm(name) + " takes no other argument, not '" + other + "'";
}

OptionsRead readOptions(int argc, char** argv, std::span<const OptionSpec> specs) {
  // "+": options end at the first operand; ":": a missing value is told apart.
  std::string letters = "+:";
  std::vector<option> table;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const OptionSpec& spec = specs[i];
    if (spec.letter != 0) {
      letters += spec.letter;
      if (spec.takesValue) letters += ':';
    }
    // getopt_long reads the name as a C string, so the characters of spec.name must end in a null.
    table.push_back({spec.name.data(), spec.takesValue ? required_argument : no_argument, nullptr,
                     valueOf(spec, i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  OptionsRead read;
  // 0 starts getopt_long afresh, so that a process may read more than one command line.
  optind = 0;
  // Silences getopt_long's own messages, since refusal supplies the text.
  opterr = 0;
  for (;;) {
    const int found = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr);
    if (found == -1) break;
    if (found == '?' || found == ':') {
      read.error = refusal(specs, argv[optind - 1], optopt);
      return read;
    }
    const OptionSpec* spec = specOf(specs, found);
    read.line.options.push_back({spec->name, optarg != nullptr ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) read.line.operands.emplace_back(argv[i]);
  return read;
}

int usageError(std::string_view program, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s (try --help)\n", static_cast<int>(program.size()),
               program.data(), static_cast<int>(message.size()), message.data());
  return 2;
}

int printHelp(std::string_view program, std::string_view usage, std::FILE* out) {
  return printWhole(program, usage, out);
}

int printVersion(std::string_view program, std::FILE* out) {
  return printWhole(program, std::string(program) + " " + kVersion + "\n", out);
}

}  // namespace common
