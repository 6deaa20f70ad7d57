/*
 * Checks the number conversions of common/numbers.h: values to text in the free, list and template
 * forms, and text back to a typed number. Tables of fixed cases pin the boundaries, and further
 * runs compare results with strtod and strtof or with a second implementation built here. That one
 * goes through exactDecimal for the full decimal expansion, sixteenDigits for the first rounding,
 * and referenceFree or referenceTemplate for the second rounding and the layout. The random runs
 * use fixed seeds, so a failing value comes up again on the next run.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace common {
namespace {

using I16 = std::int16_t;

// The length is given explicitly, so the sixteen characters need no terminator behind them.
std::string digitsOf(const DecimalDigits& d) { return std::string(d.digits, 16); }

// A value reads as 0.digits times ten to the exponent, so 123.456789012 has exponent 3 and 0.1 has
// exponent 0. Zero is sixteen '0' characters with exponent 0, and -0.0 does not count as negative.
// The digits follow the binary value: 0.1f differs from 0.1 from the ninth digit on.
TEST(Numbers, DecimalDigits16GivesTheRoundedDigitsAndExponent) {
  struct Case {
    double value;
    bool negative;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {0.0, false, "0000000000000000", 0},
      {-0.0, false, "0000000000000000", 0},
      {0.1, false, "1000000000000000", 0},
      {static_cast<double>(0.1f), false, "1000000014901161", 0},
      {static_cast<double>(2.675f), false, "2674999952316284", 1},
      {2.675, false, "2675000000000000", 1},
      {-940714.0, true, "9407140000000000", 6},
      {123.456789012, false, "1234567890120000", 3},
      {DBL_MAX, false, "1797693134862316", 309},
      {DBL_MIN, false, "2225073858507201", -307},
      {std::numeric_limits<double>::denorm_min(), false, "4940656458412465", -323},
      {static_cast<double>(FLT_MAX), false, "3402823466385289", 39},
      {static_cast<double>(std::numeric_limits<float>::denorm_min()), false, "1401298464324817",
       -44},
      // An exact tie at the 17th digit goes to the even neighbour.
      {1e15 + 0.5, false, "1000000000000000", 16},
      {1e15 + 1.5, false, "1000000000000002", 16},
  };
  for (const Case& c : cases) {
    DecimalDigits d = decimalDigits16(c.value);
    EXPECT_EQ(c.negative, d.negative) << c.value;
    EXPECT_EQ(c.digits, digitsOf(d)) << c.value;
    EXPECT_EQ(c.exponent, d.exponent) << c.value;
  }
}

// Two limits decide between fixed notation and the exponent form: 1e7f would need eight places
// before the point and becomes 1E+07, and 0.00001234f would need eight decimals and becomes
// 1.234E-05, while 1e-7f with seven stays fixed. A nonnegative value has a blank where the minus
// sign would stand, and both zeros print as 0.
TEST(Numbers, FreeForm) {
  struct Case {
    // The literal's type picks the precision: a float gives at most seven digits and the letter E,
    // a double at most sixteen and the letter D.
    Number value;
    const char* text;
  };
  const Case cases[] = {
      {0.05f, " .05"},
      {23.4375f, " 23.4375"},
      {940714.0, " 940714"},
      {940714.0f, " 940714"},
      {-0.5f, "-.5"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.0, " 0"},
      {I16{0}, " 0"},
      {12345678.0f, " 1.234568E+07"},
      {0.00001234f, " 1.234E-05"},
      {0.1f, " .1"},
      {100000.0f, " 100000"},
      {10000000.0f, " 1E+07"},
      {123.456789012, " 123.456789012"},
      {I16{12}, " 12"},
      {I16{-7}, "-7"},
      {I16{32767}, " 32767"},
      {I16{-32768}, "-32768"},
      // Rounding to seven digits is half up on the digit string, not to even.
      {12345675.0f, " 1.234568E+07"},
      {12345665.0f, " 1.234567E+07"},
      {12345674.0f, " 1.234567E+07"},
      {-12345675.0f, "-1.234568E+07"},
      {2.675f, " 2.675"},
      // 9.999999682655225e-22 carries into a new leading digit.
      {0x1.2e3b4p-70f, " 1E-21"},
      {0x1.82db34p-77f, " 1E-23"},
      {0.99999994f, " .9999999"},
      {9999999.0f, " 9999999"},
      {1234567.0f, " 1234567"},
      {12345670.0f, " 1.234567E+07"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {0.0001234f, " .0001234"},
      {0.000001234f, " 1.234E-06"},
      {-1.5f, "-1.5"},
      {1e15, " 1000000000000000"},
      {9999999999999998.0, " 9999999999999998"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {-0.1, "-.1"},
      {1.0 / 3.0, " .3333333333333333"},
      {1.0f / 3.0f, " .3333333"},
      {1e100, " 1D+100"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {DBL_MAX, " 1.797693134862316D+308"},
      {-DBL_MAX, "-1.797693134862316D+308"},
      {DBL_MIN, " 2.225073858507201D-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), " NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, formatFree(c.value)) << c.text;
  EXPECT_EQ(" .1", numberText(0.1f));
  EXPECT_EQ(" 1E+07", numberText(1e7f));
}

TEST(Numbers, ListFormDropsTheLeadingBlank) {
  const Number line[] = {I16{19}, 940714.0, 23.4375f, -0.1234567f, 0.0123f, 1.5f};
  std::string joined;
  // An empty string so far marks the first value, which works because a list form has at least one
  // character.
  for (const Number& n : line) joined += (joined.empty() ? "" : ",") + listForm(n);
  EXPECT_EQ("19,940714,23.4375,-.1234567,.0123,1.5", joined);
  EXPECT_EQ(".5", listForm(0.5f));
  EXPECT_EQ("-.5", listForm(-0.5f));
  EXPECT_EQ("0", listForm(0.0));
  EXPECT_EQ("-32768", listForm(I16{-32768}));
  EXPECT_EQ("1.234568E+07", listForm(12345678.0f));
}

// A line is the list forms of its values joined by commas, whichever path each value takes: the
// singles worked out side by side (also beyond the first eight), zero, a tiny single and the
// other kinds one at a time.
TEST(Numbers, ListLineIsTheListFormsJoinedByCommas) {
  const std::vector<std::vector<Number>> lines = {
      {I16{19}, 940714.0, 23.4375f, -0.1234567f, 0.0123f, 1.5f},
      {0.0f, -0.0f, 1e-40f, 12345678.0f, -9.9999995e-8f, 0.1, I16{-32768}},
      {1.5f, 2.5f, -3.5f, 4.25f, 5.125f, 6.0625f, 7.03125f, 8.5f, -9.75f, 10.0f},
      // Whole numbers of every length, and the doubles that are not whole or not small.
      {I16{0}, I16{7}, I16{-5}, I16{32767}, 0.0, -0.0, 9.0, 10.0, -940714.0, 12345678.0},
      {99999999.0, 100000000.0, -100000000.0, 1e14, 940714.5, -0.25, I16{100}, I16{-32767}},
      // Lines of a result file's kinds (a day, a date, four singles), written in one piece:
      // carries, the exponent form and singles above 2^23; and such lines with a date or a
      // single that the piece leaves to the values one at a time.
      {I16{-3}, 920827.0, 9.9999995f, -1e-5f, 16777216.0f, 123456789.0f},
      {I16{32767}, 0.0, 0.99999994f, 999999.94f, -7654321.5f, 1e15f},
      {I16{5}, 920827.5, 1.0f, 2.0f, 3.0f, 4.0f},
      {I16{5}, -920827.0, 1.0f, 2.0f, 3.0f, 4.0f},
      {I16{5}, 920827.0, 0.0f, 1.5f, -2.5f, 3.5f},
      {I16{5}, 920827.0, 1.5f, 2.5f, 3.5f, 1e20f},
      {I16{5}, 920827.0, 1.5f, 2.5f, 3.5f, 4.5},
      {},
  };
  for (const std::vector<Number>& line : lines) {
    std::string joined;
    // The first value is recognised by its address and gets no comma; for the line without values
    // the loop never runs and joined stays empty.
    for (const Number& n : line) joined += (&n == line.data() ? "" : ",") + listForm(n);
    // Room for the longest free form and a comma per value. The extra character keeps the buffer
    // from being empty when the line has no values.
    std::vector<char> out(line.size() * (kMaxFreeForm + 1) + 1);
    EXPECT_EQ(joined, std::string(out.data(), writeListLine(out.data(), line)));
  }
}

// Numbers are right-aligned in their run of #, the minus sign takes up a place, and a number that
// does not fit is written in full after a %. If the sign fills the single place, the zero before
// the point is given up, so -0.5 in #.### is -.500. A part before the point that runs more than
// four characters over brings the exponent form: ### writes 1234567.0 in full but 12345678.0 as
// %1.2345678D+07.
TEST(Numbers, TemplateForm) {
  struct Case {
    const char* templ;
    // With more values than fields the template starts over, and output stops at the first field
    // without a value: A#B#C with 1, 2 and 3 gives A1B2CA3B. With no values, the text before the
    // first field remains.
    std::vector<Number> values;
    const char* text;
  };
  // Rounding is half up on the sixteen digits, so 2.5 in ### gives 3 and -2.5 gives -3. Decimals
  // past the sixteenth digit are zeros, as 1.0 / 3.0 with twenty decimals shows.
  const Case cases[] = {
      {"######", {940714.0}, "940714"},
      {"   ###.###", {23.3f}, "    23.300"},
      {"   #######", {987.0f}, "       987"},
      {"   #######", {I16{987}}, "       987"},
      {"   #######", {987.5f}, "       988"},
      {"   ###.###", {0.5f}, "     0.500"},
      {"   ###.###", {999.9996f}, "   %1000.000"},
      {"AV. ERROR LEVEL #.###", {0.0372f}, "AV. ERROR LEVEL 0.037"},
      {" ###  ######    ###.##        ##.##",
       {I16{12}, 940714.0, 23.4375f, -1.2345f},
       "  12  940714     23.44        -1.23"},
      {"       ###  ######    ###.##        ##.##",
       {I16{12}, 940714.0, 23.4375f, -1.2345f},
       "        12  940714     23.44        -1.23"},
      {"###.###", {0.5f}, "  0.500"},
      {"###.###", {-0.5f}, " -0.500"},
      {"#.###", {0.5f}, "0.500"},
      {"#.###", {-0.5f}, "-.500"},
      {"###.###", {1234.5f}, "%1234.500"},
      {"###.###", {-1234.5f}, "%-1234.500"},
      {"###.###", {I16{12}}, " 12.000"},
      {"###.###", {I16{-32768}}, "%-32768.000"},
      {"#.##", {0.125}, "0.13"},
      {"#.##", {0.125f}, "0.13"},
      {"#.##", {-0.125}, "-.13"},
      {"#.##", {2.675f}, "2.67"},
      // The double nearest 2.675 lies below it, but its 16 digits end in 5000.
      {"#.##", {2.675}, "2.68"},
      {"#.##", {0.995}, "1.00"},
      {"#.##", {9.996}, "%10.00"},
      {"##.##", {-0.001}, "-0.00"},
      {"#.##", {0.0}, "0.00"},
      {"###", {0.3f}, "  0"},
      {"###", {2.5}, "  3"},
      {"###", {-2.5}, " -3"},
      {"#", {-0.3}, "%-0"},
      {"##.", {12.0}, "12."},
      {".##", {0.5}, ".50"},
      {".##", {1.5}, "%1.50"},
      {".##", {-0.5}, "%-.50"},
      {"#.####################", {1.0 / 3.0}, "0.33333333333333330000"},
      {"###", {1234567.0}, "%1234567"},
      {"###", {12345678.0}, "%1.2345678D+07"},
      {"###", {12345678.0f}, "%1.234568E+07"},
      {"#", {I16{-32768}}, "%-3.2768E+04"},
      {"###.##", {1e300}, "%1D+300"},
      {"#.##", {1e-300}, "0.00"},
      {"#.##", {std::numeric_limits<float>::denorm_min()}, "0.00"},
      {"###.###", {std::numeric_limits<double>::infinity()}, "%INF"},
      {"###.###", {-std::numeric_limits<float>::infinity()}, "%-INF"},
      {"###.###", {std::numeric_limits<double>::quiet_NaN()}, "%NAN"},
      {"##,", {I16{1}, I16{2}, I16{3}}, " 1, 2, 3,"},
      {"(##)", {I16{1}, I16{2}}, "( 1)( 2)"},
      {"A#B#C", {I16{1}, I16{2}, I16{3}}, "A1B2CA3B"},
      {"AV. ERROR LEVEL #.###", {}, "AV. ERROR LEVEL "},
      {"no fields", {I16{1}}, "no fields"},
      {"#.#.#", {1.25, 2.5}, "1.3%2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, formatTemplate(c.templ, std::span<const Number>(c.values))) << c.templ;
  }
  // A braced list in place of a span must give the same text.
  EXPECT_EQ("    23.300", formatTemplate("   ###.###", {23.3f}));
}

// A number too large for its type still counts as found. expectScan then leaves the value
// unchecked, so what a case lists there has no effect.
struct Expected {
  bool found;
  bool outOfRange;
  Number value;
  // Characters consumed, skipped blanks included; 0 when no number is found.
  std::size_t end;
};

void expectScan(std::string_view text, NumberType type, const Expected& e) {
  NumberScan s = scanNumber(text, type);
  // Some inputs run to ten thousand characters, so failure messages show at most the first sixty.
  std::string shown(text.substr(0, 60));
  EXPECT_EQ(e.found, s.found) << shown;
  EXPECT_EQ(e.outOfRange, s.outOfRange) << shown;
  if (!s.outOfRange) {
    // The kind is checked apart from the value, so that a right number in the wrong type is
    // reported as such.
    EXPECT_EQ(e.value.index(), s.value.index()) << shown;
    EXPECT_TRUE(e.value == s.value) << shown << " read as" << formatFree(s.value);
  }
  EXPECT_EQ(e.end, s.end) << shown;
}

// Blanks, tabs and newlines are skipped even between digits, so "1 2" reads as 12. Blank text is a
// found zero, whereas abc or a lone minus sign is not found and leaves the end at 0. Decimals
// round to Int16 with ties to even before the range check: -32768.5 becomes -32768 and fits, while
// 32767.5 becomes 32768 and does not.
TEST(Numbers, ScanNumber) {
  using T = NumberType;
  struct Case {
    const char* text;
    T type;
    Expected expected;
  };
  const float denormMin = std::numeric_limits<float>::denorm_min();
  // The &H and &O forms are 16-bit two's complement patterns: &H8000 is -32768 and &HFFFF is -1
  // even when read as a Double, while &H10000 needs a seventeenth bit and is out of range. Reading
  // stops at the first character that cannot continue the number, so &O78 gives 7 and ends at 3.
  // Underflow is no error: 1E-50 gives a zero single.
  const Case cases[] = {
      {"", T::Single, {true, false, 0.0f, 0}},
      {"   ", T::Int16, {true, false, I16{0}, 3}},
      {" \t\n", T::Double, {true, false, 0.0, 3}},
      {"\t\n 12", T::Int16, {true, false, I16{12}, 5}},
      {"1 2", T::Int16, {true, false, I16{12}, 3}},
      {"1\n2\n", T::Double, {true, false, 12.0, 4}},
      {"1\t2 . 5 ", T::Single, {true, false, 12.5f, 8}},
      {"- 7", T::Single, {true, false, -7.0f, 3}},
      {"+7", T::Double, {true, false, 7.0, 2}},
      {"2.5", T::Int16, {true, false, I16{2}, 3}},
      {"3.5", T::Int16, {true, false, I16{4}, 3}},
      {"-2.5", T::Int16, {true, false, I16{-2}, 4}},
      {"-3.5", T::Int16, {true, false, I16{-4}, 4}},
      {"0.5", T::Int16, {true, false, I16{0}, 3}},
      {"-0.4", T::Int16, {true, false, I16{0}, 4}},
      {"2.50000000001", T::Int16, {true, false, I16{3}, 13}},
      {"32767.4999999999999999999", T::Int16, {true, false, I16{32767}, 25}},
      {"32767.5", T::Int16, {true, true, I16{0}, 7}},
      {"-32768.5", T::Int16, {true, false, I16{-32768}, 8}},
      {"-32768.51", T::Int16, {true, true, I16{0}, 9}},
      {"40000", T::Int16, {true, true, I16{0}, 5}},
      {"1E3", T::Int16, {true, false, I16{1000}, 3}},
      {"1234567", T::Int16, {true, true, I16{0}, 7}},
      {"abc", T::Single, {false, false, 0.0f, 0}},
      {"  abc", T::Double, {false, false, 0.0, 0}},
      {"-", T::Single, {false, false, 0.0f, 0}},
      {".", T::Single, {false, false, 0.0f, 0}},
      {"12abc", T::Single, {true, false, 12.0f, 2}},
      {"12  abc", T::Double, {true, false, 12.0, 4}},
      {"12,3", T::Single, {true, false, 12.0f, 2}},
      {"1.2.3", T::Double, {true, false, 1.2, 3}},
      {".5", T::Single, {true, false, 0.5f, 2}},
      {"-.5", T::Double, {true, false, -0.5, 3}},
      {"007", T::Int16, {true, false, I16{7}, 3}},
      {"-1.5E+3", T::Single, {true, false, -1500.0f, 7}},
      {"1.5e-2", T::Single, {true, false, 0.015f, 6}},
      {"1.5D2", T::Double, {true, false, 150.0, 5}},
      {"1.5d-2", T::Double, {true, false, 0.015, 6}},
      {"25E-1", T::Int16, {true, false, I16{2}, 5}},
      {"0.0E999999999", T::Double, {true, false, 0.0, 13}},
      {"&HFF", T::Int16, {true, false, I16{255}, 4}},
      {"&hff", T::Int16, {true, false, I16{255}, 4}},
      {"&H7FFF", T::Int16, {true, false, I16{32767}, 6}},
      {"&H8000", T::Int16, {true, false, I16{-32768}, 6}},
      {"&HFFFF", T::Int16, {true, false, I16{-1}, 6}},
      {"&HFFFF", T::Double, {true, false, -1.0, 6}},
      {"&H10000", T::Int16, {true, true, I16{0}, 7}},
      {"&HFF", T::Single, {true, false, 255.0f, 4}},
      {"-&H10", T::Int16, {true, false, I16{-16}, 5}},
      {"&O777", T::Int16, {true, false, I16{511}, 5}},
      {"&o177777", T::Int16, {true, false, I16{-1}, 8}},
      {"&O200000", T::Int16, {true, true, I16{0}, 8}},
      {"&O78", T::Int16, {true, false, I16{7}, 3}},
      {"&HG", T::Int16, {false, false, I16{0}, 0}},
      {"&X1", T::Int16, {false, false, I16{0}, 0}},
      {"3.4028235E38", T::Single, {true, false, FLT_MAX, 12}},
      {"-3.4028235E38", T::Single, {true, false, -FLT_MAX, 13}},
      {"3.5E38", T::Single, {true, true, 0.0f, 6}},
      {"1E39", T::Single, {true, true, 0.0f, 4}},
      {"1E39", T::Double, {true, false, 1e39, 4}},
      {"1.7976931348623157E308", T::Double, {true, false, DBL_MAX, 22}},
      {"1.8E308", T::Double, {true, true, 0.0, 7}},
      {"-1E400", T::Double, {true, true, 0.0, 6}},
      {"1E-45", T::Single, {true, false, denormMin, 5}},
      {"1E-50", T::Single, {true, false, 0.0f, 5}},
      {"4.9E-324", T::Double, {true, false, std::numeric_limits<double>::denorm_min(), 8}},
      {"1E-400", T::Double, {true, false, 0.0, 6}},
      // A tie between two singles: to even, and a digit far behind decides.
      {"16777217", T::Single, {true, false, 16777216.0f, 8}},
      {"16777217.0000000000000000000000000001", T::Single, {true, false, 16777218.0f, 37}},
  };
  for (const Case& c : cases) expectScan(c.text, c.type, c.expected);
}

TEST(Numbers, ScanNumberRoundsSinglesDirectlyFromTheText) {
  // Just above the midpoint between 1 and the next single; a double holds it
  // as the midpoint itself, which would then round down to 1.
  const char* text = "1.00000005960464477550";
  const float above = std::nextafter(1.0f, 2.0f);
  // Shows that the text tells the two routes apart: through a double it gives 1, while strtof
  // below gives the next single.
  ASSERT_EQ(1.0f, static_cast<float>(std::strtod(text, nullptr)));
  ASSERT_EQ(above, std::strtof(text, nullptr));
  expectScan(text, NumberType::Single, {true, false, above, 22});
  // Just below the midpoint 1.000000059604644775390625, so this close neighbour must round down.
  expectScan("1.00000005960464477539", NumberType::Single, {true, false, 1.0f, 22});
}

// Length alone must change nothing: 10^9999 is out of range, a 1 in the ten-thousandth decimal
// place underflows to zero without an error, and the end still counts the whole string.
TEST(Numbers, ScanNumberReadsVeryLongDigitStrings) {
  const std::string ones(10000, '1');
  expectScan("1" + std::string(9999, '0'), NumberType::Double, {true, true, 0.0, 10000});
  expectScan("0." + std::string(9999, '0') + "1", NumberType::Single, {true, false, 0.0f, 10002});
  expectScan("1." + std::string(10000, '3'), NumberType::Double, {true, false, 4.0 / 3.0, 10002});
  // About 1.1E-9991, far below the smallest double, so the reference is zero and the text still
  // counts as in range.
  const std::string small = "." + ones + "E-9990";
  expectScan(small, NumberType::Double,
             {true, false, std::strtod(small.c_str(), nullptr), small.size()});
  // Digits far beyond any kept precision still break a tie.
  expectScan("2.5" + std::string(9000, '0') + "1", NumberType::Int16, {true, false, I16{3}, 9004});
  // Without the final 1 this is an exact tie between 2 and 3 and goes to the even 2.
  expectScan("2.5" + std::string(9000, '0'), NumberType::Int16, {true, false, I16{2}, 9003});
  // This is 1 + 2^-24, exactly halfway between 1 and the next single. Followed by zeros it ties to
  // the even 1; a 1 behind nine thousand zeros tips it upwards.
  const std::string midpoint = "1.000000059604644775390625";
  const float above = std::nextafter(1.0f, 2.0f);
  expectScan(midpoint + std::string(9000, '0') + "1", NumberType::Single,
             {true, false, above, midpoint.size() + 9001});
  expectScan(midpoint + std::string(9000, '0'), NumberType::Single,
             {true, false, 1.0f, midpoint.size() + 9000});
  // Leading zeros in the exponent add nothing, so ten thousand exponent digits still mean 5.
  expectScan("1E" + std::string(9999, '0') + "5", NumberType::Double, {true, false, 1e5, 10002});
}

TEST(Numbers, ScanNumberAgreesWithTheCLibraryOnRandomTexts) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % 25);
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
    // The offset from the end is at most digits - 1, so at least one digit stands before the
    // point; with offset 0 the point comes last.
    text.insert(text.size() - random() % digits, ".");
    bool single = i % 2 == 0;
    // Exponents run from -50 to 49 for singles and from -330 to 329 for doubles, which reaches
    // past the overflow and underflow ends of each type.
    int range = single ? 50 : 330;
    text += "E" + std::to_string(static_cast<int>(random() % (2 * range)) - range);
    NumberScan s = scanNumber(text, single ? NumberType::Single : NumberType::Double);
    ASSERT_TRUE(s.found) << text;
    ASSERT_EQ(text.size(), s.end) << text;
    if (single) {
      float reference = std::strtof(text.c_str(), nullptr);
      // strtof answers overflow with infinity, and these texts never spell one, so an infinite
      // reference means out of range.
      ASSERT_EQ(std::isinf(reference), s.outOfRange) << text;
      if (!s.outOfRange) {
        // std::get throws if the scan gave another type, so the kind is checked along with the
        // value.
        ASSERT_EQ(reference, std::get<float>(s.value)) << text;
      }
    } else {
      double reference = std::strtod(text.c_str(), nullptr);
      ASSERT_EQ(std::isinf(reference), s.outOfRange) << text;
      if (!s.outOfRange) {
        ASSERT_EQ(reference, std::get<double>(s.value)) << text;
      }
    }
  }
}

// An independent account of the forms: the exact decimal expansion of a value
// in long arithmetic (base 10^9 limbs), and the rounding rules on plain
// strings.
struct Exact {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  // For 23.4375 the digits are 234375 and the point is 2; for 0.05 the point is -1.
  int point = 0;       // value = 0.digits times ten to the point
};

// Works in place, least significant limb first. With limbs below 10^9 the carry stays below the
// factor, and with the largest factor used here, 5^13 = 1220703125, a product is about 1.2 * 10^18
// at most and fits in 64 bits.
void multiplyLimbs(std::vector<std::uint64_t>& limbs, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : limbs) {
    std::uint64_t product = limb * factor + carry;
    limb = product % 1000000000;
    carry = product / 1000000000;
  }
  // The last carry can reach 1220703124, more than one limb holds, so it may add two.
  while (carry != 0) {
    limbs.push_back(carry % 1000000000);
    carry /= 1000000000;
  }
}

// Takes the value as a 53-bit integer times a power of two and turns that into a decimal integer.
// A negative power becomes fives, since 2^-k = 5^k / 10^k, and k is taken off the point at the
// end. For 0.5 the integer is 2^52 and k is 53; 2^52 * 5^53 = 5 * 10^52 has 53 digits, so the
// point is 53 - 53 = 0.
Exact exactDecimal(double value) {
  Exact e;
  // A comparison ignores the sign bit of -0.0, which matches decimalDigits16.
  e.negative = value < 0;
  // Zero must leave here with empty digits: the search below would find no nonzero digit, and
  // substr would throw.
  if (value == 0) return e;
  int binaryExponent = 0;
  double fraction = std::frexp(std::fabs(value), &binaryExponent);
  // frexp gives a fraction from 0.5 up to 1, for denormals too, so scaling by 2^53 yields an exact
  // integer.
  std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  binaryExponent -= 53;
  // Below 2^53, about 9 * 10^15, so two limbs are enough.
  std::vector<std::uint64_t> limbs{mantissa % 1000000000, mantissa / 1000000000};
  int fives = 0;
  for (int left = binaryExponent; left > 0; left -= 29)
    multiplyLimbs(limbs, 1ull << std::min(left, 29));
  for (int left = -binaryExponent; left > 0; left -= 13) {
    int step = std::min(left, 13);
    std::uint64_t power = 1;
    for (int k = 0; k < step; ++k) power *= 5;
    multiplyLimbs(limbs, power);
    fives += step;
  }
  std::string text;
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    char part[16];
    // Nine places with leading zeros, since a limb of 42 inside the number stands for 000000042.
    // Zeros before the first nonzero digit are cut off afterwards.
    std::snprintf(part, sizeof part, "%09llu", static_cast<unsigned long long>(*limb));
    text += part;
  }
  std::size_t first = text.find_first_not_of('0');
  e.digits = text.substr(first);
  e.point = static_cast<int>(e.digits.size()) - fives;
  return e;
}

// Adds one unit in the last place of a digit string; returns true when the
// string grew by a leading 1.
bool addOneUnit(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  // Reached when the digits were all nines: 999 has become 000 and now turns into 1000. Callers
  // that need a fixed length drop the last zero and raise the point.
  digits.insert(digits.begin(), '1');
  return true;
}

// Nearest 16 digits, an exact tie to even.
Exact sixteenDigits(Exact e) {
  if (e.digits.empty()) return e;
  // Guarantees sixteen digits to keep and one to round by. A whole number can be shorter: 2^52
  // expands to just the sixteen digits 4503599627370496.
  e.digits.resize(std::max<std::size_t>(e.digits.size(), 17), '0');
  std::string kept = e.digits.substr(0, 16);
  std::string rest = e.digits.substr(16);
  bool above =
      rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
  bool tie = rest[0] == '5' && !above;
  // On a tie an odd last digit goes up and an even one stays, so 1000000000000001.5 ends in 2 and
  // 1000000000000000.5 in 0.
  if (above || (tie && (kept[15] - '0') % 2 == 1)) {
    // Sixteen nines grow to a 1 and sixteen zeros; one zero goes and the point rises by one to
    // keep the value.
    if (addOneUnit(kept)) {
      kept.pop_back();
      ++e.point;
    }
  }
  e.digits = kept;
  return e;
}

// For nonzero values: exactDecimal never marks a zero as negative, so a negated zero would not
// match its result.
Exact exactNegated(Exact e) {
  e.negative = !e.negative;
  return e;
}

// Rounds a second time, half up, from sixteen digits to keep digits, then picks the notation.
// 12345665.0f has the digits 1234566500000000, so with keep at 7 the eighth digit lifts 1234566 to
// 1234567.
std::string referenceFree(const Exact& sixteen, int keep, char letter) {
  std::string head = sixteen.negative ? "-" : " ";
  if (sixteen.digits.empty()) return head + "0";
  std::string digits = sixteen.digits.substr(0, keep);
  int point = sixteen.point;
  // With keep at 16 the index equals the string's length and reads its terminating null, which is
  // below '5', so doubles are not rounded again.
  if (sixteen.digits[keep] >= '5' && addOneUnit(digits)) {
    digits.pop_back();
    ++point;
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  int n = static_cast<int>(digits.size());
  // The power of ten of the last digit left. 1e-7f has the digit 1 and point -6, so p is -7 and
  // fixed notation holds; 1e-8f gives -8 and takes the exponent form. 1e7f takes it because its
  // point, 8, is over 7.
  int p = point - n;
  if (std::abs(p) <= keep && point <= keep) {
    if (point <= 0) return head + "." + std::string(-point, '0') + digits;
    if (p >= 0) return head + digits + std::string(p, '0');
    return head + digits.substr(0, point) + "." + digits.substr(point);
  }
  char exponent[16];
  // One digit stands before the point, hence point - 1. The format gives a sign and at least two
  // digits: E-08, but D+308.
  std::snprintf(exponent, sizeof exponent, "%c%+03d", letter, point - 1);
  return head + digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + exponent;
}

// Only for values whose integer part overflows the field by four at most.
std::string referenceTemplate(const Exact& sixteen, int before, int after) {
  std::string whole = "0";
  // One decimal more than the field shows, to decide the rounding.
  std::string fraction(after + 1, '0');
  for (std::size_t i = 0; i < sixteen.digits.size(); ++i) {
    // The power of ten of digit i: with point 3 the first digit has place 2, the hundreds, and the
    // fourth has place -1, the first decimal. Digits past the rounding decimal are dropped, since
    // half up looks no further.
    int place = sixteen.point - 1 - static_cast<int>(i);
    if (place >= 0) {
      whole.resize(std::max<std::size_t>(whole.size(), place + 1), '0');
      whole[whole.size() - 1 - place] = sixteen.digits[i];
    } else if (-place <= after + 1) {
      fraction[-place - 1] = sixteen.digits[i];
    }
  }
  std::string scaled = whole + fraction.substr(0, after);
  // The split below counts from the end, so growth by a digit needs no extra care: 999.9996 with
  // three decimals goes from 999999 to 1000000 and splits into 1000 and 000.
  if (fraction[after] >= '5') addOneUnit(scaled);
  std::string integer = scaled.substr(0, scaled.size() - after);
  // If the integer part is all zeros the search gives npos, which min cuts to the length, and the
  // part becomes empty.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  std::string sign = sixteen.negative ? "-" : "";
  std::string body = sign + integer;
  // The zero appears if a place is free after the sign: -0.5 gives -0.500 in ###.### but -.5000 in
  // #.####.
  if (integer.empty() && static_cast<int>(sign.size()) < before) body += "0";
  std::string decimals = "." + scaled.substr(scaled.size() - after);
  if (static_cast<int>(body.size()) > before) return "%" + body + decimals;
  return std::string(before - body.size(), ' ') + body + decimals;
}

// Puts sign, digits and exponent in one string, so a single assertion compares the three and shows
// them on failure.
std::string digitsAndExponent(const DecimalDigits& d) {
  return std::string(d.negative ? "-" : "+") + digitsOf(d) + "e" + std::to_string(d.exponent);
}

// An Exact zero has no digits, so it is spelled as sixteen zeros with exponent 0, the way
// decimalDigits16 reports it.
std::string digitsAndExponent(const Exact& e) {
  std::string digits = e.digits.empty() ? std::string(16, '0') : e.digits;
  return std::string(e.negative ? "-" : "+") + digits + "e" +
         std::to_string(e.digits.empty() ? 0 : e.point);
}

TEST(Numbers, FormsAgreeWithLongArithmeticOnRandomValues) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    double anyDouble;
    do {
      // Random bits spread the values over the whole exponent range, denormals included.
      // Infinities and NaNs are drawn again, because exactDecimal needs a finite value.
      anyDouble = std::bit_cast<double>(random());
    } while (!std::isfinite(anyDouble));
    float anySingle;
    do {
      anySingle = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    } while (!std::isfinite(anySingle));
    // Everyday magnitudes around 10^-4 to 2^52, and exact ties at the
    // seventeenth digit.
    double everyday =
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 130) - 120);
    // The sum stays below 4.5 * 10^15, under 2^52, where a double can still hold a half. With
    // sixteen digits before the point, the 5 is the seventeenth.
    double tie = std::floor(1e15 + static_cast<double>(random() % 3500000000000000)) + 0.5;
    for (double value : {anyDouble, everyday, tie, -everyday}) {
      Exact digits = sixteenDigits(exactDecimal(value));
      ASSERT_EQ(digitsAndExponent(digits), digitsAndExponent(decimalDigits16(value)));
      ASSERT_EQ(referenceFree(digits, 16, 'D'), formatFree(value)) << value;
    }
    for (float value : {anySingle, static_cast<float>(everyday)}) {
      // A single widens to a double without loss, so both sides start from the same value and
      // round to sixteen digits before seven.
      Exact digits = sixteenDigits(exactDecimal(value));
      ASSERT_EQ(digitsAndExponent(digits), digitsAndExponent(decimalDigits16(value)));
      ASSERT_EQ(referenceFree(digits, 7, 'E'), formatFree(value)) << value;
    }
  }
}

// The free forms are worked out on the integer of the sixteen digits where it
// exists (10^-4 to 2^52); every single and a run of doubles around the places
// where rounding carries (seven or sixteen nines, the edges of that range, the
// exponent form's limits) agree with long arithmetic.
TEST(Numbers, FreeFormsAgreeWithLongArithmeticWhereRoundingCarries) {
  const double centres[] = {1e-4,       0.00099999995, 0.0999999995, 0.99999995,  1.0,
                            9.9999995,  99999.995,     999999.95,    9999999.5,   1e7,
                            16777216.0, 33.34375,      0.7238635,    9.999985e-4, 0x1p52};
  for (double centre : centres) {
    float single = static_cast<float>(centre);
    // Steps down first, so that the 4000 values checked next run through the centre.
    for (int step = 0; step < 2000; ++step) single = std::nextafter(single, 0.0f);
    for (int step = 0; step < 4000; ++step, single = std::nextafter(single, INFINITY)) {
      Exact digits = sixteenDigits(exactDecimal(single));
      ASSERT_EQ(referenceFree(digits, 7, 'E'), formatFree(single)) << single;
      ASSERT_EQ(referenceFree(exactNegated(digits), 7, 'E'), formatFree(-single)) << single;
    }
    double value = centre;
    for (int step = 0; step < 2000; ++step) value = std::nextafter(value, 0.0);
    for (int step = 0; step < 4000; ++step, value = std::nextafter(value, INFINITY)) {
      Exact digits = sixteenDigits(exactDecimal(value));
      ASSERT_EQ(referenceFree(digits, 16, 'D'), formatFree(value)) << value;
    }
  }
}

// The free form of a single is worked out in 64-bit integers from its bits between 2^-36 and
// 2^53. Across all singles (every 8209th bit pattern, both signs, the special values among them)
// and in every decade around its powers of ten, the carries at seven nines and the edges of that
// range, it agrees with the sixteen digits of the general conversion rounded on strings.
// A result file's line works out its four singles side by side (four lanes where the processor
// has AVX2): each of these singles is also written in each place of such a line, the others
// fixed, and the line holds its list form there; a line that cannot be written in one piece
// holds a single outside that range.
TEST(Numbers, FreeFormsOfSinglesAgreeWithTheirSixteenDigits) {
  int place = 0;
  // A failed ASSERT returns from the lambda alone, so the loops below go on with the next value.
  const auto check = [&place](float value) {
    if (!std::isfinite(value)) return;
    const DecimalDigits d = decimalDigits16(value);
    Exact sixteen;
    sixteen.negative = d.negative;
    // referenceFree knows zero by its empty digits, so the sixteen zeros of decimalDigits16 must
    // not be copied.
    if (value != 0) {
      sixteen.digits = digitsOf(d);
      sixteen.point = d.exponent;
    }
    // Drops the leading blank of a nonnegative value. -0.0 is not below zero and has the blank
    // too, since its digits are not marked negative.
    const std::string list = referenceFree(sixteen, 7, 'E').substr(value < 0 ? 0 : 1);
    ASSERT_EQ(referenceFree(sixteen, 7, 'E'), formatFree(value)) << value;
    ASSERT_EQ(list, listForm(value)) << value;
    float singles[] = {51.59375f, -0.9664714f, 4.815784E-03f, -0.7504883f};
    std::string texts[] = {"51.59375", "-.9664714", "4.815784E-03", "-.7504883"};
    place = (place + 1) % 4;
    singles[place] = value;
    texts[place] = list;
    char line[kListLineValues * (kMaxFreeForm + 1)];
    char* end = writeDayLine(line, 19, 920827.0, singles);
    const float magnitude = std::fabs(value);
    if (end == nullptr) {
      // A null result is accepted just for a magnitude outside 2^-36 to 2^53; inside it, the line
      // has to be written.
      ASSERT_FALSE(magnitude >= 0x1p-36f && magnitude < 0x1p53f) << value;
      return;
    }
    ASSERT_EQ("19,920827," + texts[0] + "," + texts[1] + "," + texts[2] + "," + texts[3],
              std::string(line, end))
        << value;
  };
  // The counter has 64 bits because a 32-bit one would wrap before it could reach the limit of
  // 2^32.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 8209) {
    check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  std::vector<float> centres = {0x1p-36f, 0x1p-37f, 0x1p53f, 0x1p52f, 0x1p24f};
  for (int power = -12; power <= 17; ++power) {
    centres.push_back(static_cast<float>(std::pow(10.0, power)));
    centres.push_back(static_cast<float>(9.9999995 * std::pow(10.0, power)));
    centres.push_back(static_cast<float>(1.0000005 * std::pow(10.0, power)));
  }
  for (float centre : centres) {
    float single = centre;
    for (int step = 0; step < 1500; ++step) single = std::nextafter(single, 0.0f);
    for (int step = 0; step < 3000; ++step, single = std::nextafter(single, INFINITY)) {
      check(single);
      check(-single);
    }
  }
}

TEST(Numbers, TemplatesAgreeWithLongArithmeticOnRandomValues) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    // Thousandths land on the rounding digit of the fields below.
    double scale = std::pow(10.0, static_cast<int>(random() % 9) - 5);
    // A third of the values are whole thousandths from -1000 to 1000; the others lie within plus
    // or minus a scale between 10^-5 and 10^3.
    double value = i % 3 == 0
                       ? static_cast<double>(static_cast<int>(random() % 2000001) - 1000000) / 1000
                       : spread(random) * scale;
    float single = static_cast<float>(value);
    for (const Number& n : {Number(value), Number(single)}) {
      Exact sixteen = sixteenDigits(exactDecimal(std::get_if<double>(&n) ? value : single));
      ASSERT_EQ(referenceTemplate(sixteen, 3, 3), formatTemplate("###.###", {n})) << value;
      // Below 999 the longest integer part, such as -999, runs three characters over the one-place
      // field, within the four that referenceTemplate can handle.
      if (std::fabs(value) >= 999) continue;
      ASSERT_EQ(referenceTemplate(sixteen, 2, 2), formatTemplate("##.##", {n})) << value;
      ASSERT_EQ(referenceTemplate(sixteen, 1, 4), formatTemplate("#.####", {n})) << value;
    }
  }
}

}  // namespace
}  // namespace common
