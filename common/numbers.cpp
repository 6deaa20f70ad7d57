#include "common/numbers.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "common/ascii.h"
#include "platform/processor.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define NUMBERS_AVX2_PATH 1
#else
#define NUMBERS_AVX2_PATH 0
#endif

namespace common {
namespace {

constexpr int kStringDigits = 16;

// A rounded decimal value: value = 0.d1...dn times ten to the exponent, with
// n significant digits (no trailing zeros once trimmed) and n == 0 for zero.
struct Rounded {
  bool negative = false;
  std::array<char, kStringDigits> digits{};
  int count = 0;
  int exponent = 0;
};

// Rounds the 16-digit string half up to at most `keep` significant digits and
// drops the trailing zeros; a carry out of the first digit gives a new
// leading 1 (9.9999999 becomes 10).
Rounded roundSignificant(const DecimalDigits& source, int keep) {
  Rounded out;
  out.negative = source.negative;
  out.exponent = source.exponent;
  for (int i = 0; i < kStringDigits; ++i) out.digits[i] = source.digits[i];
  if (out.digits[0] == '0') return out;
  int count = keep;
  if (keep < kStringDigits && source.digits[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && out.digits[i] == '9') out.digits[i--] = '0';
    if (i >= 0) {
      ++out.digits[i];
    } else {
      out.digits[0] = '1';
      ++out.exponent;
    }
  }
  while (count > 0 && out.digits[count - 1] == '0') --count;
  out.count = count;
  return out;
}

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// "00" to "99", the digits of a number below 100 two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(n) * 2] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(n) * 2 + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The sixteen digits of a value between 10^-4 and 2^52 (so it has a fractional
// bit), exactly in 128-bit integers: the value is m / 2^s, and
// m * 10^k / 2^s is brought into [10^15, 10^16) and rounded to nearest, an
// exact half to even as the general conversion does: `whole` is that integer
// and the value is 0.whole times ten to `exponent`. This covers the prices
// and dates the programs print all day, several times faster than to_chars.
bool exactSixteen(double magnitude, std::uint64_t& whole, int& exponent) {
  constexpr std::uint64_t kLow = 1000000000000000ull;
  constexpr std::uint64_t kHigh = 10000000000000000ull;
  if (!(magnitude >= 1e-4) || !(magnitude < 0x1p52)) return false;
  std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  int shift = 1075 - static_cast<int>(bits >> 52);
  std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // The binary exponent puts the decimal one within one of the truth; the
  // loop below corrects it.
  int k = 16 - (((52 - shift) * 30103) / 100000 + 1);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (k < 0 || k >= static_cast<int>(kPowersOfTen.size())) return false;
    Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[k];
    whole = static_cast<std::uint64_t>(scaled >> shift);
    if (whole >= kHigh) {
      --k;
      continue;
    }
    if (whole < kLow) {
      ++k;
      continue;
    }
    Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && whole % 2 == 1)) ++whole;
    exponent = 16 - k;
    if (whole == kHigh) {
      whole = kLow;
      ++exponent;
    }
    return true;
  }
  return false;
}

// What roundSignificant makes of the value's sixteen digits, worked out on the
// integer of exactSixteen instead of on its digit string; false outside its range.
// A single in that range never comes here: roundedSingle takes it.
bool roundedExactly(double value, int keep, Rounded& out) {
  std::uint64_t whole = 0;
  int exponent = 0;
  if (!exactSixteen(std::fabs(value), whole, exponent)) return false;
  out.negative = value < 0;
  std::uint64_t kept = whole;
  if (keep < kStringDigits) {
    // The digit after the kept ones is 5 or more: half up.
    const std::uint64_t unit = kPowersOfTen[kStringDigits - keep];
    kept = whole / unit;
    if (whole - kept * unit >= unit / 2 && ++kept == kPowersOfTen[keep]) {
      kept = kPowersOfTen[keep - 1];
      ++exponent;
    }
  }
  int count = keep;
  while (kept % 10 == 0) {
    kept /= 10;
    --count;
  }
  // Two digits at a time, from the last: half the chain of divisions.
  int i = count;
  for (; i >= 2; i -= 2) {
    const auto pair = static_cast<std::size_t>(kept % 100) * 2;
    kept /= 100;
    out.digits[i - 2] = kDigitPairs[pair];
    out.digits[i - 1] = kDigitPairs[pair + 1];
  }
  if (i == 1) out.digits[0] = static_cast<char>('0' + kept);
  out.count = count;
  out.exponent = exponent;
  return true;
}

DecimalDigits digitsOfInteger(int value) {
  DecimalDigits result;
  result.negative = value < 0;
  unsigned magnitude = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
  char reversed[12];
  int length = 0;
  do {
    reversed[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int i = 0; i < kStringDigits; ++i)
    result.digits[i] = i < length ? reversed[length - 1 - i] : '0';
  result.exponent = result.digits[0] == '0' ? 0 : length;
  return result;
}

// Non-finite values have no digit string; they print as a word so that a
// stray infinity or NaN is visible instead of crashing or passing as zero.
const char* nonFiniteWord(double value) {
  if (std::isnan(value)) return "NAN";
  return "INF";
}

// The free form is at most 23 characters ("-1.797693134862316D+308"); it is written at a cursor
// into room the caller has (kMaxFreeForm), so that a line is built whole before it is stored.
class TextCursor {
 public:
  explicit TextCursor(char* at) : at_(at) {}
  void operator+=(char c) { *at_++ = c; }
  void append(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *at_++ = text[i];
  }
  void append(const char* first, const char* last) {
    append(first, static_cast<std::size_t>(last - first));
  }
  void append(std::size_t count, char c) {
    for (std::size_t i = 0; i < count; ++i) *at_++ = c;
  }
  void operator+=(const char* text) {
    while (*text != '\0') *at_++ = *text++;
  }
  char* end() const { return at_; }
  // After the caller wrote up to `to` itself.
  void advance(char* to) { at_ = to; }

 private:
  char* at_;
};

template <typename Out>
void appendExponentForm(Out& out, const Rounded& r, char letter) {
  out += r.digits[0];
  if (r.count > 1) {
    out += '.';
    out.append(r.digits.data() + 1, static_cast<std::size_t>(r.count - 1));
  }
  out += letter;
  int power = r.exponent - 1;
  out += power < 0 ? '-' : '+';
  if (power < 0) power = -power;
  char text[8];
  auto [end, ec] = std::to_chars(text, text + sizeof text, power);
  if (end - text < 2) out += '0';
  out.append(text, end);
}

template <typename Out>
void appendFreeDigits(Out& out, const Rounded& r, int limit, char letter) {
  if (r.count == 0) {
    out += '0';
    return;
  }
  int n = r.count;
  int p = r.exponent - n;
  int pointAt = n + p;
  if ((p < 0 ? -p : p) > limit || pointAt > limit) {
    appendExponentForm(out, r, letter);
    return;
  }
  if (pointAt <= 0) {
    out += '.';
    out.append(static_cast<std::size_t>(-pointAt), '0');
    out.append(r.digits.data(), static_cast<std::size_t>(n));
  } else if (p >= 0) {
    out.append(r.digits.data(), static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(p), '0');
  } else {
    out.append(r.digits.data(), static_cast<std::size_t>(pointAt));
    out += '.';
    out.append(r.digits.data() + pointAt, static_cast<std::size_t>(n - pointAt));
  }
}

struct FloatKind {
  int keep;
  char letter;
};

FloatKind kindOf(const Number& value) {
  if (std::holds_alternative<double>(value)) return {16, 'D'};
  return {7, 'E'};
}

double asDouble(const Number& value) {
  return std::visit([](auto v) { return static_cast<double>(v); }, value);
}

// The eight decimal digits of a number below 10^8 as the bytes of a word, the first digit in
// the lowest byte, in lanes and without a table: the first four and the last four digits in
// two halves, each split by 100 into two 16-bit lanes, each of those by 10 into two bytes.
[[gnu::always_inline]] inline std::uint64_t eightDigitLanes(std::uint64_t number) {
  const std::uint64_t high = number / 10000;
  std::uint64_t lanes = high | (number - high * 10000) << 32;
  const std::uint64_t hundreds = (lanes * 10486 >> 20) & 0x0000007f0000007full;
  lanes = hundreds | (lanes - hundreds * 100) << 16;
  const std::uint64_t tens = (lanes * 103 >> 10) & 0x000f000f000f000full;
  return tens | (lanes - tens * 10) << 8;
}

// The seven digits of a single as roundedSingle gives them: byte i of `word` (counted from the
// low end) is digit i, then a '0'.
struct SingleDigits {
  std::uint64_t word;
  int count;
  int exponent;
};

// 5^0 to 5^17, the powers a single's seven digits take.
constexpr std::array<std::uint64_t, 18> kSinglePowersOfFive = [] {
  std::array<std::uint64_t, 18> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// The least rest of 2^down that makes a fraction of at least 0.4999999995: rest * 2 * 10^9
// >= (10^9 - 1) * 2^down.
constexpr std::array<std::uint64_t, 64> kRoundsUp = [] {
  std::array<std::uint64_t, 64> least{};
  for (std::size_t down = 0; down < least.size(); ++down) {
    const Wide scaled = static_cast<Wide>(999999999u) << down;
    least[down] = static_cast<std::uint64_t>((scaled + 1999999999u) / 2000000000u);
  }
  return least;
}();

// What roundedExactly makes of a single (seven digits), in 64-bit steps: the sixteen digits
// rounded to nearest, an exact half to even, then half up to seven, as the general conversion
// does. The single is m * 2^e with m below 2^24, so its value times 10^k, k chosen for seven
// digits before the point, is m * 5^k shifted by e + k: one 64-bit product for k up to 17. The
// sixteen digits round the seventh up exactly where the fraction after it is at least
// 0.4999999995 (nine more digits, themselves rounded to nearest), which the product's rest tells
// without forming them. False outside 2^-36 to 2^53.
[[gnu::always_inline]] inline bool roundedSingle(float value, SingleDigits& out) {
  constexpr std::uint64_t kSevenDigits = 10000000;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int binary = static_cast<int>((bits >> 23) & 0xff) - 127;
  if (binary < -36 || binary > 52) return false;
  const std::uint64_t mantissa = (bits & 0x7fffff) | 0x800000;
  const int shiftBase = binary - 23;  // value = mantissa * 2^shiftBase
  // floor(binary * log10(2)): then value * 10^k lies in [10^6, 2 * 10^7).
  int k = 6 - ((binary * 78913) >> 18);
  std::uint64_t whole = 0;
  std::uint64_t roundUp = 0;
  for (;;) {
    if (k >= 0) {
      const std::uint64_t product = mantissa * kSinglePowersOfFive[k];
      const int up = shiftBase + k;
      if (up >= 0) {
        whole = product << up;
        roundUp = 0;
      } else {
        const int down = -up;
        whole = product >> down;
        const std::uint64_t rest = product & ((std::uint64_t{1} << down) - 1);
        // Without a branch: which way a value rounds is as good as random.
        roundUp = static_cast<std::uint64_t>(rest >= kRoundsUp[down]);
      }
    } else {
      // Above 2^23 a single is a whole number, its sixteen digits exact: half up of the rest.
      const std::uint64_t number = mantissa << shiftBase;
      const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(-k)];
      whole = number / unit;
      roundUp = static_cast<std::uint64_t>(2 * (number - whole * unit) >= unit);
    }
    if (whole < kSevenDigits) break;
    // Ten times too large: the value's first digit stands one place further left.
    --k;
  }
  int exponent = 7 - k;
  std::uint64_t kept = whole + roundUp;
  // 9999999.5 and above carry into a new leading 1.
  if (kept == kSevenDigits) {
    kept = kSevenDigits / 10;
    ++exponent;
  }
  // All seven digits at once; the eight lanes' first is a 0.
  const std::uint64_t word = (eightDigitLanes(kept) >> 8) + 0x3030303030303030ull;
  // The last digit that is not 0 is the highest byte left once the '0's are zeros.
  out.count =
      (63 - std::countl_zero((word ^ 0x3030303030303030ull) & 0x00ffffffffffffffull)) / 8 + 1;
  out.word = word;
  out.exponent = exponent;
  return true;
}

#if NUMBERS_AVX2_PATH
// roundedSingle of four singles at once, one in each 64-bit lane, for singles below 2^23 whose
// seven digits need a power of five from 5^1 on (from about 10^-11 up): the same products,
// shifts and rests, so the same digits. False, with nothing given, where any of them is
// elsewhere; roundedSingle then takes each.
[[gnu::target("avx2")]] bool roundedFourWithAvx2(const float* singles, SingleDigits (&out)[4]) {
  const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(singles));
  const __m128i binary = _mm_sub_epi32(
      _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff)), _mm_set1_epi32(127));
  // floor(binary * log10(2)) as in roundedSingle, and the shift of the first candidate.
  const __m128i k = _mm_sub_epi32(
      _mm_set1_epi32(6), _mm_srai_epi32(_mm_mullo_epi32(binary, _mm_set1_epi32(78913)), 18));
  const __m128i down = _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(23), binary), k);
  // roundedSingle's first branch in every lane: binary from -36 on, k and down from 1 on.
  const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(binary, _mm_set1_epi32(-36)),
                                                    _mm_cmplt_epi32(k, _mm_set1_epi32(1))),
                                       _mm_cmplt_epi32(down, _mm_set1_epi32(1)));
  if (_mm_movemask_epi8(outside) != 0) return false;
  const __m256i mantissa = _mm256_cvtepu32_epi64(
      _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x800000)));
  const auto* powers = reinterpret_cast<const long long*>(kSinglePowersOfFive.data());
  const __m256i power = _mm256_i32gather_epi64(powers, k, 8);
  const __m256i lowerPower = _mm256_i32gather_epi64(powers, _mm_sub_epi32(k, _mm_set1_epi32(1)), 8);
  // A mantissa of 24 bits times a power of at most 40 bits, from two products of 32 bits each.
  const __m256i product = _mm256_add_epi64(
      _mm256_mul_epu32(mantissa, power),
      _mm256_slli_epi64(_mm256_mul_epu32(mantissa, _mm256_srli_epi64(power, 32)), 32));
  const __m256i lower = _mm256_add_epi64(
      _mm256_mul_epu32(mantissa, lowerPower),
      _mm256_slli_epi64(_mm256_mul_epu32(mantissa, _mm256_srli_epi64(lowerPower, 32)), 32));
  const __m256i shiftDown = _mm256_cvtepi32_epi64(down);
  const __m256i left =
      _mm256_cmpgt_epi64(_mm256_srlv_epi64(product, shiftDown), _mm256_set1_epi64x(9999999));
  const __m256i chosen = _mm256_blendv_epi8(product, lower, left);
  const __m256i shift = _mm256_sub_epi64(shiftDown, left);
  const __m256i whole = _mm256_srlv_epi64(chosen, shift);
  const __m256i rest = _mm256_and_si256(
      chosen,
      _mm256_sub_epi64(_mm256_sllv_epi64(_mm256_set1_epi64x(1), shift), _mm256_set1_epi64x(1)));
  const __m256i least =
      _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kRoundsUp.data()), shift, 8);
  // rest >= least, least being 1 at least.
  const __m256i roundUp = _mm256_cmpgt_epi64(rest, _mm256_sub_epi64(least, _mm256_set1_epi64x(1)));
  __m256i kept = _mm256_sub_epi64(whole, roundUp);
  __m256i exponent =
      _mm256_sub_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(7), _mm256_cvtepi32_epi64(k)), left);
  const __m256i carry = _mm256_cmpeq_epi64(kept, _mm256_set1_epi64x(10000000));
  kept = _mm256_blendv_epi8(kept, _mm256_set1_epi64x(1000000), carry);
  exponent = _mm256_sub_epi64(exponent, carry);
  // eightDigitLanes in each lane: the first three and the last four digits in two 32-bit
  // halves, each split by 100 into 16-bit lanes, each of those by 10 into bytes.
  const __m256i high =
      _mm256_srli_epi64(_mm256_mul_epu32(kept, _mm256_set1_epi64x(3518437209u)), 45);
  const __m256i low = _mm256_sub_epi64(kept, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
  __m256i lanes = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
  const __m256i hundreds =
      _mm256_srli_epi32(_mm256_mullo_epi32(lanes, _mm256_set1_epi32(10486)), 20);
  lanes = _mm256_or_si256(
      hundreds,
      _mm256_slli_epi32(
          _mm256_sub_epi32(lanes, _mm256_mullo_epi32(hundreds, _mm256_set1_epi32(100))), 16));
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(lanes, _mm256_set1_epi16(103)), 10);
  lanes = _mm256_or_si256(
      tens, _mm256_slli_epi16(
                _mm256_sub_epi16(lanes, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8));
  const __m256i words =
      _mm256_add_epi64(_mm256_srli_epi64(lanes, 8), _mm256_set1_epi64x(0x3030303030303030ll));
  alignas(32) std::uint64_t word[4];
  alignas(32) std::int64_t power10[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(word), words);
  _mm256_store_si256(reinterpret_cast<__m256i*>(power10), exponent);
  for (int i = 0; i < 4; ++i) {
    out[i].word = word[i];
    out[i].count =
        (63 - std::countl_zero((word[i] ^ 0x3030303030303030ull) & 0x00ffffffffffffffull)) / 8 + 1;
    out[i].exponent = static_cast<int>(power10[i]);
  }
  return true;
}
#endif

// Eight digits of a word of SingleDigits stored at once, in the word's byte order.
[[gnu::always_inline]] inline void storeDigits(char* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, sizeof word);
}

// What appendFreeDigits writes for the digits of roundedSingle: the plain layouts by whole
// stores of eight bytes, each formed in a register (a load of bytes just stored one by one would
// wait for them), the exponent form as it is.
[[gnu::always_inline]] inline void appendSingleDigits(TextCursor& out, const SingleDigits& d) {
  const int n = d.count;
  const int pointAt = d.exponent;
  const int p = pointAt - n;
  char* at = out.end();
  if (p < -7 || pointAt > 7) {
    // appendExponentForm's layout; between 2^-36 and 2^53 the power has two digits.
    at[0] = static_cast<char>(d.word & 0xff);
    if (n > 1) {
      at[1] = '.';
      storeDigits(at + 2, d.word >> 8);
      at += n + 1;
    } else {
      at += 1;
    }
    const int power = pointAt - 1;
    at[0] = 'E';
    at[1] = power < 0 ? '-' : '+';
    const auto magnitude = static_cast<std::size_t>(power < 0 ? -power : power);
    at[2] = kDigitPairs[magnitude * 2];
    at[3] = kDigitPairs[magnitude * 2 + 1];
    out.advance(at + 4);
    return;
  }
  if (pointAt <= 0) {
    // At most six zeros after the point, as p is -7 at least.
    at[0] = '.';
    storeDigits(at + 1, 0x3030303030303030ull);
    storeDigits(at + 1 - pointAt, d.word);
    out.advance(at + 1 - pointAt + n);
  } else if (p >= 0) {
    storeDigits(at, d.word);
    out.advance(at + pointAt);
  } else {
    storeDigits(at, d.word);
    storeDigits(at + pointAt + 1, d.word >> (8 * pointAt));
    at[pointAt] = '.';
    out.advance(at + n + 1);
  }
}

// The digits of a whole number below 10^15, an integer's or a double's (a date, a day count):
// all of them, as sixteen significant digits hold them exactly.
[[gnu::always_inline]] inline void appendWhole(TextCursor& out, std::uint64_t whole) {
  char text[24];
  char* end = text + sizeof text;
  char* at = end;
  while (whole >= 100) {
    const auto pair = static_cast<std::size_t>(whole % 100) * 2;
    whole /= 100;
    *--at = kDigitPairs[pair + 1];
    *--at = kDigitPairs[pair];
  }
  if (whole >= 10) {
    *--at = kDigitPairs[whole * 2 + 1];
    *--at = kDigitPairs[whole * 2];
  } else {
    *--at = static_cast<char>('0' + whole);
  }
  out.append(at, end);
}

// appendWhole for a number below 10^8 (a day, a date), its digits formed at once and stored in
// one piece, as a single's are.
[[gnu::always_inline]] inline void appendSmallWhole(TextCursor& out, std::uint32_t whole) {
  const std::uint64_t lanes = eightDigitLanes(whole);
  // The leading zeros of the eight digits are the lowest zero bytes; 0 itself keeps one.
  const int count = lanes == 0 ? 1 : 8 - std::countr_zero(lanes) / 8;
  const std::uint64_t word = (lanes + 0x3030303030303030ull) >> (8 * (8 - count));
  storeDigits(out.end(), word);
  out.advance(out.end() + count);
}

void appendFree(TextCursor& out, const Number& value, bool leadingBlank) {
  if (const auto* single = std::get_if<float>(&value)) {
    const float v = *single;
    if (SingleDigits r; roundedSingle(v, r)) {
      if (v < 0) {
        out += '-';
      } else if (leadingBlank) {
        out += ' ';
      }
      appendSingleDigits(out, r);
      return;
    }
  } else if (const auto* real = std::get_if<double>(&value)) {
    const double v = *real;
    const double magnitude = std::fabs(v);
    if (magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
      if (v < 0) {
        out += '-';
      } else if (leadingBlank) {
        out += ' ';
      }
      appendWhole(out, static_cast<std::uint64_t>(magnitude));
      return;
    }
  }
  if (const auto* integer = std::get_if<std::int16_t>(&value)) {
    if (*integer < 0) {
      out += '-';
    } else if (leadingBlank) {
      out += ' ';
    }
    int magnitude = *integer < 0 ? -static_cast<int>(*integer) : *integer;
    appendWhole(out, static_cast<std::uint64_t>(magnitude));
    return;
  }
  double v = asDouble(value);
  if (v < 0) {
    out += '-';
  } else if (leadingBlank) {
    out += ' ';
  }
  if (!std::isfinite(v)) {
    out += nonFiniteWord(v);
    return;
  }
  FloatKind kind = kindOf(value);
  if (Rounded r; roundedExactly(v, kind.keep, r)) {
    appendFreeDigits(out, r, kind.keep, kind.letter);
    return;
  }
  appendFreeDigits(out, roundSignificant(decimalDigits16(v), kind.keep), kind.keep, kind.letter);
}

struct Field {
  int before = 0;  // "#" positions left of the point
  int after = 0;   // "#" positions right of the point
  bool point = false;
};

bool startsField(std::string_view templ, std::size_t i) {
  return templ[i] == '#' || (templ[i] == '.' && i + 1 < templ.size() && templ[i + 1] == '#');
}

Field readField(std::string_view templ, std::size_t& i) {
  Field field;
  for (; i < templ.size(); ++i) {
    if (templ[i] == '#') {
      ++(field.point ? field.after : field.before);
    } else if (templ[i] == '.' && !field.point) {
      field.point = true;
    } else {
      break;
    }
  }
  return field;
}

// The value rounded half up at the field's last decimal, as the digits of
// value times ten to the `decimals` (no leading zeros; empty for zero).
struct Scaled {
  std::array<char, kStringDigits + 1> digits{};
  int count = 0;       // significant digits held in `digits`
  int zerosAfter = 0;  // zeros that follow them
  int length() const { return count == 0 ? 0 : count + zerosAfter; }
  char at(int i) const { return i < count ? digits[i] : '0'; }
};

Scaled scaleAndRound(const DecimalDigits& d, int decimals) {
  Scaled s;
  if (d.digits[0] == '0') return s;
  long kept = static_cast<long>(d.exponent) + decimals;
  if (kept <= 0) {
    if (kept == 0 && d.digits[0] >= '5') {
      s.digits[0] = '1';
      s.count = 1;
    }
    return s;
  }
  if (kept >= kStringDigits) {
    for (int i = 0; i < kStringDigits; ++i) s.digits[i] = d.digits[i];
    s.count = kStringDigits;
    s.zerosAfter = static_cast<int>(kept - kStringDigits);
    return s;
  }
  int k = static_cast<int>(kept);
  for (int i = 0; i < k; ++i) s.digits[i + 1] = d.digits[i];
  s.digits[0] = '0';
  if (d.digits[k] >= '5') {
    int i = k;
    while (s.digits[i] == '9') s.digits[i--] = '0';
    ++s.digits[i];
  }
  if (s.digits[0] == '0') {
    for (int i = 0; i < k; ++i) s.digits[i] = s.digits[i + 1];
  } else {
    ++k;
  }
  s.count = k;
  return s;
}

void appendTemplateField(std::string& out, const Field& field, const Number& value) {
  double v = asDouble(value);
  if (!std::isfinite(v)) {
    out += '%';
    if (v < 0) out += '-';
    out += nonFiniteWord(v);
    return;
  }
  DecimalDigits d = std::holds_alternative<std::int16_t>(value)
                        ? digitsOfInteger(std::get<std::int16_t>(value))
                        : decimalDigits16(v);
  bool negative = v < 0;
  Scaled s = scaleAndRound(d, field.after);
  int intDigits = s.length() > field.after ? s.length() - field.after : 0;
  int signWidth = negative ? 1 : 0;
  // A lone 0 stands before the point only where a position is left for it;
  // without a point it is the whole number and always shows.
  bool zeroOnly = intDigits == 0 && (!field.point || field.before - signWidth >= 1);
  int need = signWidth + (zeroOnly ? 1 : intDigits);
  int excess = need - field.before;
  if (excess > 4) {
    out += '%';
    if (negative) out += '-';
    FloatKind kind = kindOf(value);
    appendExponentForm(out, roundSignificant(d, kind.keep), kind.letter);
    return;
  }
  if (excess > 0) {
    out += '%';
  } else {
    out.append(static_cast<std::size_t>(-excess), ' ');
  }
  if (negative) out += '-';
  if (zeroOnly) out += '0';
  for (int i = 0; i < intDigits; ++i) out += s.at(i);
  if (field.point) {
    out += '.';
    int fractionStart = s.length() - field.after;
    for (int i = 0; i < field.after; ++i) {
      int at = fractionStart + i;
      out += at < 0 ? '0' : s.at(at);
    }
  }
}

// A line feed that a file field carried with it counts as a blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (upperAscii(c) >= 'A' && upperAscii(c) <= 'F') {
    v = upperAscii(c) - 'A' + 10;
  }
  return v < base ? v : -1;
}

// Enough significant digits to round any double or single correctly; the
// digits beyond them only matter as "something nonzero follows".
constexpr int kMaxMantissa = 800;
constexpr long kExponentClamp = 100000;

struct DecimalText {
  bool negative = false;
  char mantissa[kMaxMantissa + 1];
  int count = 0;        // significant digits held, leading zeros stripped
  bool sticky = false;  // nonzero digits were dropped beyond `count`
  long pointShift = 0;  // value = 0.mantissa times ten to pointShift
};

NumberScan fromInteger(long value, NumberType type, NumberScan scan) {
  switch (type) {
    case NumberType::Int16:
      if (value < -32768 || value > 32767) {
        scan.outOfRange = true;
      } else {
        scan.value = static_cast<std::int16_t>(value);
      }
      break;
    case NumberType::Single:
      scan.value = static_cast<float>(value);
      break;
    case NumberType::Double:
      scan.value = static_cast<double>(value);
      break;
  }
  return scan;
}

// Exact rounding of the decimal text to a 16-bit integer, a half going to the
// even neighbour, without passing through a binary floating-point value.
NumberScan roundToInt16(const DecimalText& t, NumberScan scan) {
  if (t.count == 0) return fromInteger(0, NumberType::Int16, scan);
  if (t.pointShift > 6) {
    scan.outOfRange = true;
    return scan;
  }
  auto digitAt = [&](long i) { return i >= 0 && i < t.count ? t.mantissa[i] - '0' : 0; };
  long whole = 0;
  for (long i = 0; i < t.pointShift; ++i) whole = whole * 10 + digitAt(i);
  int firstDropped = digitAt(t.pointShift);
  bool restNonzero = t.sticky || t.pointShift < 0;
  for (long i = t.pointShift + 1; i < t.count && !restNonzero; ++i) restNonzero = digitAt(i) != 0;
  if (firstDropped > 5 || (firstDropped == 5 && (restNonzero || whole % 2 == 1))) ++whole;
  return fromInteger(t.negative ? -whole : whole, NumberType::Int16, scan);
}

// Overflow is out of range; underflow below the smallest denormal reads as 0.
// The C library's conversion rounds correctly, as std::from_chars does, but
// needs no math library: the floating-point from_chars of libstdc++ would make
// every start load libm for its rounding-mode calls.
template <typename Real>
NumberScan parseReal(const char* text, bool tooLarge, NumberScan scan) {
  errno = 0;
  Real real = 0;
  if constexpr (std::is_same_v<Real, float>) {
    real = std::strtof(text, nullptr);
  } else {
    real = std::strtod(text, nullptr);
  }
  // A denormal result also reports ERANGE; only an infinity or a zero is out of range.
  if (errno == ERANGE && (std::isinf(real) || real == 0)) {
    scan.outOfRange = tooLarge;
    return scan;
  }
  scan.value = real;
  return scan;
}

// The digits go to the target precision in one rounding, never by way of a
// double for a single. Written as an integer of digits and an exponent,
// without a point, so that no locale's decimal point changes the reading.
NumberScan roundToFloat(const DecimalText& t, NumberType type, NumberScan scan) {
  if (t.count == 0) return fromInteger(0, type, scan);
  char buffer[kMaxMantissa + 40];
  char* p = buffer;
  if (t.negative) *p++ = '-';
  for (int i = 0; i < t.count; ++i) *p++ = t.mantissa[i];
  if (t.sticky) *p++ = '1';
  *p++ = 'e';
  const long exponent = t.pointShift - t.count - (t.sticky ? 1 : 0);
  p = std::to_chars(p, buffer + sizeof buffer - 1, exponent).ptr;
  *p = '\0';
  bool tooLarge = t.pointShift > 0;
  if (type == NumberType::Single) return parseReal<float>(buffer, tooLarge, scan);
  return parseReal<double>(buffer, tooLarge, scan);
}

// &H and &O integers: up to FFFF / 177777, taken as 16-bit two's complement.
bool scanRadix(std::string_view text, std::size_t i, bool negative, NumberType type,
               NumberScan& scan) {
  if (i + 1 >= text.size() || text[i] != '&') return false;
  char marker = upperAscii(text[i + 1]);
  int base = marker == 'H' ? 16 : marker == 'O' ? 8 : 0;
  if (base == 0) return false;
  std::size_t j = skipBlanks(text, i + 2);
  long value = 0;
  bool any = false;
  bool tooLarge = false;
  while (j < text.size() && digitValue(text[j], base) >= 0) {
    value = value * base + digitValue(text[j], base);
    if (value > 0xFFFF) {
      tooLarge = true;
      value = 0xFFFF;
    }
    any = true;
    j = skipBlanks(text, j + 1);
  }
  if (!any) return false;
  scan.found = true;
  scan.end = j;
  if (tooLarge) {
    scan.outOfRange = true;
    return true;
  }
  if (value > 0x7FFF) value -= 0x10000;
  scan = fromInteger(negative ? -value : value, type, scan);
  return true;
}

// The sixteen digits of a value between 10^-4 and 2^52 (exactSixteen) as digits.
bool exactSixteenDigits(double magnitude, DecimalDigits& result) {
  std::uint64_t whole = 0;
  int exponent = 0;
  if (!exactSixteen(magnitude, whole, exponent)) return false;
  auto high = static_cast<std::uint32_t>(whole / 100000000);
  auto low = static_cast<std::uint32_t>(whole % 100000000);
  for (int i = 7; i >= 0; --i) {
    result.digits[i] = static_cast<char>('0' + high % 10);
    result.digits[i + 8] = static_cast<char>('0' + low % 10);
    high /= 10;
    low /= 10;
  }
  result.exponent = exponent;
  return true;
}

}  // namespace

// Infinity and NaN have no digits and come back as zero; the forms test for
// them before they ask for digits.
DecimalDigits decimalDigits16(double value) {
  DecimalDigits result;
  for (char& c : result.digits) c = '0';
  if (!std::isfinite(value)) return result;
  if (value == 0.0) return result;
  result.negative = value < 0;
  if (exactSixteenDigits(std::fabs(value), result)) return result;
  // "d.ddddddddddddddde+xx": sixteen digits rounded from the exact value. The C
  // library's printf rounds as the floating-point to_chars does, which would make
  // every start load libm for its rounding-mode calls; LC_NUMERIC stays "C".
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%.15e", value);
  const char* const end = text + length;
  const char* p = text + (result.negative ? 1 : 0);
  result.digits[0] = *p;
  p += 2;
  for (int i = 1; i < kStringDigits; ++i) result.digits[i] = *p++;
  ++p;
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
  result.exponent = exponent + 1;
  return result;
}

std::string formatFree(Number value) {
  char text[kMaxFreeForm];
  TextCursor out(text);
  appendFree(out, value, true);
  return std::string(text, out.end());
}

std::string numberText(float value) { return formatFree(value); }

std::string listForm(Number value) {
  char text[kMaxFreeForm];
  return std::string(text, writeListForm(text, value));
}

void appendListForm(std::string& out, Number value) {
  char text[kMaxFreeForm];
  out.append(text, writeListForm(text, value));
}

char* writeFreeForm(char* out, const Number& value) {
  TextCursor cursor(out);
  appendFree(cursor, value, true);
  return cursor.end();
}

char* writeListForm(char* out, const Number& value) {
  TextCursor cursor(out);
  appendFree(cursor, value, false);
  return cursor.end();
}

char* writeDayLine(char* out, std::int16_t day, double date, std::span<const float, 4> singles) {
  constexpr std::size_t kSingles = 4;
  if (!(date >= 0 && date < 1e8) || date != std::trunc(date)) return nullptr;
  SingleDigits digits[kSingles];
  bool done = false;
#if NUMBERS_AVX2_PATH
  if (platform::processorHasAvx2()) done = roundedFourWithAvx2(singles.data(), digits);
#endif
  if (!done) {
    done = true;
    for (std::size_t i = 0; i < kSingles; ++i) done &= roundedSingle(singles[i], digits[i]);
    if (!done) return nullptr;
  }
  TextCursor cursor(out);
  if (day < 0) cursor += '-';
  appendSmallWhole(cursor, static_cast<std::uint32_t>(std::abs(static_cast<int>(day))));
  cursor += ',';
  appendSmallWhole(cursor, static_cast<std::uint32_t>(date));
  for (std::size_t i = 0; i < kSingles; ++i) {
    cursor += ',';
    if (singles[i] < 0) cursor += '-';
    appendSingleDigits(cursor, digits[i]);
  }
  return cursor.end();
}

char* writeDayLine(char* out, std::span<const Number> values) {
  constexpr std::size_t kSingles = 4;
  if (values.size() != 2 + kSingles) return nullptr;
  const auto* day = std::get_if<std::int16_t>(&values[0]);
  const auto* date = std::get_if<double>(&values[1]);
  if (day == nullptr || date == nullptr) return nullptr;
  float singles[kSingles];
  for (std::size_t i = 0; i < kSingles; ++i) {
    const auto* single = std::get_if<float>(&values[2 + i]);
    if (single == nullptr) return nullptr;
    singles[i] = *single;
  }
  return writeDayLine(out, *day, *date, singles);
}

char* writeListLine(char* out, std::span<const Number> values) {
  if (char* end = writeDayLine(out, values)) return end;
  // The digits of every single first: each is a chain of dependent steps, and the chains of the
  // values of a line are independent of each other, so that the processor works on them at once.
  SingleDigits digits[kListLineValues];
  bool done[kListLineValues];
  const std::size_t count = values.size() < kListLineValues ? values.size() : kListLineValues;
  for (std::size_t i = 0; i < count; ++i) {
    const float* single = std::get_if<float>(&values[i]);
    done[i] = single != nullptr && roundedSingle(*single, digits[i]);
  }
  TextCursor cursor(out);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) cursor += ',';
    if (i < count && done[i]) {
      if (std::get<float>(values[i]) < 0) cursor += '-';
      appendSingleDigits(cursor, digits[i]);
    } else if (const auto* integer = std::get_if<std::int16_t>(&values[i])) {
      // A day, as appendFree writes it.
      if (*integer < 0) cursor += '-';
      appendSmallWhole(cursor, static_cast<std::uint32_t>(std::abs(static_cast<int>(*integer))));
    } else if (const auto* real = std::get_if<double>(&values[i]);
               real != nullptr && std::fabs(*real) < 1e8 && *real == std::trunc(*real)) {
      // A date, as appendFree writes it.
      if (*real < 0) cursor += '-';
      appendSmallWhole(cursor, static_cast<std::uint32_t>(std::fabs(*real)));
    } else {
      appendFree(cursor, values[i], false);
    }
  }
  return cursor.end();
}

std::string formatTemplate(std::string_view templ, std::span<const Number> values) {
  std::string out;
  out.reserve(templ.size());
  std::size_t next = 0;
  std::size_t i = 0;
  bool hasField = false;
  for (std::size_t j = 0; j < templ.size() && !hasField; ++j) hasField = startsField(templ, j);
  while (true) {
    if (i == templ.size()) {
      if (!hasField || next == values.size()) break;
      i = 0;
    }
    if (!startsField(templ, i)) {
      out += templ[i++];
      continue;
    }
    if (next == values.size()) break;
    Field field = readField(templ, i);
    appendTemplateField(out, field, values[next++]);
  }
  return out;
}

NumberScan scanNumber(std::string_view text, NumberType type) {
  NumberScan scan = fromInteger(0, type, NumberScan{});
  std::size_t i = skipBlanks(text, 0);
  if (i == text.size()) {
    scan.found = true;
    scan.end = text.size();
    return scan;
  }
  DecimalText t;
  std::size_t j = i;
  if (text[j] == '+' || text[j] == '-') {
    t.negative = text[j] == '-';
    j = skipBlanks(text, j + 1);
  }
  if (scanRadix(text, j, t.negative, type, scan)) return scan;

  bool anyDigit = false;
  bool seenPoint = false;
  long pointShift = 0;
  auto takeDigit = [&](char c) {
    anyDigit = true;
    if (t.count == 0 && c == '0') {
      if (seenPoint) --pointShift;
      return;
    }
    if (t.count < kMaxMantissa) {
      t.mantissa[t.count++] = c;
    } else if (c != '0') {
      t.sticky = true;
    }
    if (!seenPoint && pointShift < kExponentClamp) ++pointShift;
  };
  while (j < text.size()) {
    char c = text[j];
    if (c >= '0' && c <= '9') {
      takeDigit(c);
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    j = skipBlanks(text, j + 1);
  }
  if (!anyDigit) {
    scan.end = 0;
    return scan;
  }
  if (j < text.size() && (upperAscii(text[j]) == 'E' || upperAscii(text[j]) == 'D')) {
    j = skipBlanks(text, j + 1);
    bool exponentNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponentNegative = text[j] == '-';
      j = skipBlanks(text, j + 1);
    }
    long exponent = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      if (exponent < kExponentClamp) exponent = exponent * 10 + (text[j] - '0');
      j = skipBlanks(text, j + 1);
    }
    pointShift += exponentNegative ? -exponent : exponent;
  }
  t.pointShift = pointShift;
  scan.found = true;
  scan.end = j;
  if (type == NumberType::Int16) return roundToInt16(t, scan);
  return roundToFloat(t, type, scan);
}

}  // namespace common
