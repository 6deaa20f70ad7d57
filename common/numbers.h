#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace common {

// A value together with its type, which decides how it prints and is stored:
// 16-bit integer, single precision or double precision.
using Number = std::variant<std::int16_t, float, double>;

enum class NumberType { Int16, Single, Double };

// The free form: a blank or "-", then the digits (no trailing blank).
std::string formatFree(Number value);
// The free form of a single, as the chart labels use it.
std::string numberText(float value);
// The list form of one value: the free form without its leading blank.
std::string listForm(Number value);
// The list form appended to `out`, with no string of its own.
void appendListForm(std::string& out, Number value);
// The most characters a free or list form takes.
inline constexpr std::size_t kMaxFreeForm = 32;
// The list form written at `out`, which has room for kMaxFreeForm characters; returns its end.
char* writeListForm(char* out, const Number& value);
// The free form written at `out`, which has room for kMaxFreeForm characters; returns its end.
char* writeFreeForm(char* out, const Number& value);
// The list forms of the values separated by commas, as a line of a file holds them, written at
// `out`, which has room for kMaxFreeForm + 1 characters a value; returns its end. The first
// kListLineValues values are worked out side by side.
inline constexpr std::size_t kListLineValues = 8;
char* writeListLine(char* out, std::span<const Number> values);
// writeListLine for a line of a result file's kinds, in one piece: a day, a whole date from 0 to
// 10^8 and four singles from 2^-36 to 2^53 in size (so all finite); nothing for any other line.
char* writeDayLine(char* out, std::span<const Number> values);
char* writeDayLine(char* out, std::int16_t day, double date, std::span<const float, 4> singles);
// The template form of each value with the template's literal text around it;
// the template repeats for further values.
std::string formatTemplate(std::string_view templ, std::span<const Number> values);
inline std::string formatTemplate(std::string_view templ, std::initializer_list<Number> values) {
  return formatTemplate(templ, std::span<const Number>(values.begin(), values.size()));
}

// The 16 significant decimal digits of the exact stored value, rounded to
// nearest: value = 0.d1d2...d16 times ten to the power exponent (digits all
// '0' and exponent 0 for zero).
struct DecimalDigits {
  bool negative = false;
  char digits[16] = {};
  int exponent = 0;
};
DecimalDigits decimalDigits16(double value);

// Reading a number item as the line input reads it.
struct NumberScan {
  bool found = false;       // the text began with a number (possibly empty: then 0)
  bool outOfRange = false;  // the value does not fit its type
  Number value = std::int16_t{0};
  // Index just after the numeric part and any blanks that follow it.
  std::size_t end = 0;
};
// Skips leading blanks, tabs and line feeds; reads an optional sign, digits
// with blanks and tabs inside skipped, a point and an exponent with E or D, or
// an &H / &O integer. An empty item reads as 0. Singles are rounded from the
// text directly to single precision. A 16-bit item is rounded to nearest, a
// half going to even.
NumberScan scanNumber(std::string_view text, NumberType type);

}  // namespace common
