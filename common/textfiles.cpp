#include "common/textfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/stop.h"
#include "platform/machine.h"
#include "platform/write_all.h"

namespace common {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The messages of the stops of the file operations.
constexpr std::string_view kDiskFull = "Disk full";
constexpr std::string_view kAccessError = "Path/File access error";
constexpr std::string_view kBadFileNumber = "Bad file number";
constexpr std::string_view kBadFileMode = "Bad file mode";
constexpr std::string_view kAlreadyOpen = "File already open";
constexpr std::string_view kBadFileName = "Bad file name";
constexpr std::string_view kNotFound = "File not found";
constexpr std::string_view kPastEnd = "Input past end of file";
constexpr std::string_view kOverflow = "Overflow";
constexpr std::string_view kRecord = " record ";
constexpr std::string_view kNotANumber = "is not a number";
constexpr std::string_view kTooLarge = "is too large";
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kSmallestReadBlock = 4 * 1024;
// Output mode hands its lines to the system in blocks of about this size.
constexpr std::size_t kWriteBlock = 64 * 1024;
// A notice shows this much of a refused field, so that it stays on a line or two.
constexpr std::size_t kShownField = 20;

using Channel = Files::Channel;

std::string_view writeFailure(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? kDiskFull : kAccessError;
}

// Cuts what is left of a file's old content behind the new; 0 or the error number.
int cutOldContent(Channel& c) {
  if (c.oldEnd <= c.committed) return 0;
  if (::ftruncate(c.fd, c.committed) != 0) return errno;
  c.oldEnd = c.committed;
  return 0;
}

// Keeps the last whole line among the first `reached` bytes of the pending
// output, which have reached the file.
void noteLastLine(Channel& c, std::size_t reached) {
  const std::string_view written = std::string_view(c.buffer).substr(0, reached);
  std::size_t end = written.rfind('\n');
  if (end == std::string_view::npos) return;
  const std::size_t before = end == 0 ? std::string_view::npos : written.rfind('\n', end - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  if (end > start && written[end - 1] == '\r') --end;
  c.lastLine.assign(written.substr(start, end - start));
}

// Hands the first `bytes` of the pending output to the system; returns 0 or the
// error number. What a failed write left of an unfinished line is cut off
// again, so the file ends in its last complete line.
int flushChannel(Channel& c, std::size_t bytes) {
  const platform::Written written =
      platform::writeAll(c.fd, std::string_view(c.buffer).substr(0, bytes), true);
  const std::size_t done = written.bytes;
  int error = written.error;
  if (error != 0) {
    std::size_t kept = 0;
    if (done > 0) {
      const std::size_t lineEnd = std::string_view(c.buffer).substr(0, done).rfind('\n');
      kept = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    }
    noteLastLine(c, kept);
    c.committed += static_cast<off_t>(kept);
    // A cut that fails too can be reported no better than the write error itself.
    [[maybe_unused]] const int cut = c.regular ? ::ftruncate(c.fd, c.committed) : 0;
    c.oldEnd = std::min(c.oldEnd, c.committed);
  } else {
    noteLastLine(c, done);
    c.committed += static_cast<off_t>(done);
    error = cutOldContent(c);
  }
  c.buffer.erase(0, bytes);
  c.finished -= std::min(c.finished, bytes);
  return error;
}

// The field as a notice shows it: control characters as "?", a long field cut short.
std::string shownField(std::string_view field) {
  std::string shown;
  for (char ch : field.substr(0, kShownField)) {
    auto byte = static_cast<unsigned char>(ch);
    shown += (byte < 0x20 || byte == 0x7f) ? '?' : ch;
  }
  if (field.size() > kShownField) shown += "...";
  return shown;
}

// The stop for a field that cannot be taken, naming the file, the record and the field.
[[noreturn]] void refuseField(const Channel& c, int record, std::string_view field,
                              const std::string& why) {
  std::string message = c.name;
  if (record != 0) message += std::string(kRecord) + std::to_string(record);
  message += ": '" + shownField(field) + "' " + why;
  stopWithNotice(message);
}

// A read that a signal interrupted ends the program when the signal asks for
// that; other interruptions are tried again.
ssize_t readOnce(int fd, char* into, std::size_t size, off_t at = -1) {
  for (;;) {
    ssize_t n = at < 0 ? ::read(fd, into, size) : ::pread(fd, into, size, at);
    if (n >= 0 || errno != EINTR) return n;
    platform::endIfInterrupted();
  }
}

// True when the file holds the byte anywhere; a read error counts as yes, so
// that such a file is read and appended to as it always was.
bool holdsByte(int fd, off_t size, char wanted) {
  if (size <= 0) return false;
  std::string block(std::min(static_cast<std::size_t>(size), kReadBlock), '\0');
  for (off_t at = 0; at < size;) {
    platform::endIfInterrupted();
    ssize_t n = readOnce(fd, block.data(), block.size(), at);
    if (n < 0) return true;
    if (n == 0) return false;
    if (std::memchr(block.data(), wanted, static_cast<std::size_t>(n)) != nullptr) return true;
    at += n;
  }
  return false;
}

int lastByte(int fd, off_t size) {
  char byte = 0;
  if (size <= 0 || readOnce(fd, &byte, 1, size - 1) != 1) return -1;
  return static_cast<unsigned char>(byte);
}

// Makes an appended line start on a line of its own and be seen by the
// reader: trailing end bytes are cut off, and a missing final line end is
// written before the first line. The tail is read through a descriptor of its
// own, since the channel's may only write. Returns where the file then ends.
std::string_view lineEndOf(const Channel& c) { return c.lineFeedEnds ? "\n" : kLineEnd; }

off_t prepareAppend(Channel& c, off_t size) {
  int reader = ::open(c.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (reader < 0) return size;
  struct stat info {};
  if (::fstat(reader, &info) != 0 || info.st_dev != c.device || info.st_ino != c.inode) {
    ::close(reader);
    return size;
  }
  off_t end = size;
  while (lastByte(reader, end) == kEndOfFileByte) --end;
  if (end != size && ::ftruncate(c.fd, end) != 0) end = size;
  // Lines go on in the file's own line end: CR LF appended to a file of line
  // feeds alone would make the reader take all of it by CR LF.
  c.lineFeedEnds = holdsByte(reader, end, '\n') && !holdsByte(reader, end, '\r');
  int last = lastByte(reader, end);
  ::close(reader);
  if (last >= 0 && last != '\n' && last != '\r') c.buffer = lineEndOf(c);
  return end;
}

// The next window of an input channel, in place of the last one.
void readWindow(Channel& c) {
  // A slow or endless file must not keep an interrupt waiting.
  platform::endIfInterrupted();
  c.buffer.resize(c.readBlock);
  ssize_t n = readOnce(c.fd, c.buffer.data(), c.readBlock);
  if (n < 0) {
    c.buffer.clear();
    c.exhausted = true;
    stopWithNotice(kAccessError);
  }
  c.buffer.resize(static_cast<std::size_t>(n));
  c.position = 0;
  if (n == 0) c.exhausted = true;
}

// The next byte of an input channel without taking it; -1 at the end.
int peek(Channel& c) {
  if (c.position >= c.buffer.size()) {
    if (c.exhausted) return -1;
    readWindow(c);
    if (c.exhausted) return -1;
  }
  char ch = c.buffer[c.position];
  if (ch == kEndOfFileByte) return -1;
  return static_cast<unsigned char>(ch);
}

// The value of a plain field: its digits as an integer, divided by the power of ten of its
// decimals (at most 15 significant digits and 22 decimals make both exact doubles, so that one
// division rounds as the full reader does).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double plainValue(bool negative, std::uint64_t digits, int decimals) {
  // The full reader gives zero without a sign, "-0" included.
  const double magnitude = digits == 0 ? 0 : static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative && digits != 0 ? -magnitude : magnitude;
}

// A plain decimal field as data files hold them ("-12.375", ".0213", "940714")
// read straight from the window: at most 15 significant digits and 22 after
// the point make the digits' integer and the power of ten exact doubles, so one
// division rounds as the full reader does. Takes the field and its separator
// and gives true; anything else, or a field or separator that the window does
// not hold whole, is left untaken for the full reader.
bool plainField(Channel& c, char lineEnd, double& value) {
  const char* p = c.buffer.data() + c.position;
  const char* const end = c.buffer.data() + c.buffer.size();
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (; p < end; ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (digit < 10) {
      ++count;
      decimals += point ? 1 : 0;
      digits = digits * 10 + digit;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Up to 19 digits the integer is exact, and more than 15 significant ones
  // (leading zeros are none) make it 10^15 or more.
  if (p == end || count == 0 || count > 19 || digits >= 1000000000000000ull || decimals > 22)
    return false;
  if (*p != ' ' && *p != ',' && *p != lineEnd) return false;
  while (p < end && *p == ' ') ++p;
  if (p == end) return false;
  if (*p == ',') {
    ++p;
  } else if (*p == lineEnd) {
    ++p;
    if (lineEnd == '\r') {
      if (p == end) return false;
      if (*p == '\n') ++p;
    }
  }
  c.position = static_cast<std::size_t>(p - c.buffer.data());
  value = plainValue(negative, digits, decimals);
  return true;
}

constexpr std::uint64_t kWholePowersOfTen[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};

// The number that the digits of a word make, the first in the lowest byte; the bytes below the
// first digit are zeros, and only the low four bits of each byte count.
[[gnu::always_inline]] inline std::uint64_t topDigits(std::uint64_t word) {
  word = (word & 0x0f0f0f0f0f0f0f0full) * 2561 >> 8;
  word = (word & 0x00ff00ff00ff00ffull) * 6553601 >> 16;
  return (word & 0x0000ffff0000ffffull) * 42949672960001ull >> 32;
}

// The number that the n (at most 8) decimal digits at `at` make, in three multiplications
// instead of a chain of one a digit; the eight bytes from `at` on are read.
std::uint64_t eightDigits(const char* at, int n) {
  if (n == 0) return 0;
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  // The first digit is the lowest byte: the n digits move to the top, zeros come in below.
  return topDigits(word << (64 - 8 * n));
}

#if defined(__SSE2__)
// Which of the bytes from `at` on, 16 for each part, are digits and points, and blanks or commas
// and line ends where asked for: bit i for byte i.
struct ByteClasses {
  std::uint64_t blanks = 0;
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t commas = 0;
  std::uint64_t lineEnds = 0;
};

template <int parts, bool withBlanks, bool withCommas>
[[gnu::always_inline]] inline ByteClasses classesOf(const char* at, char lineEnd) {
  std::uint64_t blanks = 0;
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t commas = 0;
  std::uint64_t lineEnds = 0;
#pragma GCC unroll 4
  for (int part = 0; part < parts; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const auto mask = [part](__m128i test) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test)))
             << (16 * part);
    };
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    if constexpr (withBlanks) blanks |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    points |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    digits |= mask(_mm_and_si128(_mm_cmpgt_epi8(fromZero, _mm_set1_epi8(-1)),
                                 _mm_cmplt_epi8(fromZero, _mm_set1_epi8(10))));
    if constexpr (withCommas) {
      commas |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
      lineEnds |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(lineEnd)));
    }
  }
  return {blanks, digits, points, commas, lineEnds};
}
#endif

// The first n bytes of a word (n from 0 to 8), as a mask.
constexpr std::uint64_t bytesBelow(int n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// The bytes `from` to `to` (exclusive) of a word, as a mask; those past the eighth are none.
constexpr std::uint64_t bytesOf(int from, int to) {
  to = to < 8 ? to : 8;
  from = from < to ? from : to;
  return bytesBelow(to) & ~bytesBelow(from);
}

// How a field that starts at `first`, `whole` digits before its point (if it has one) and
// `span` bytes long in all, is formed from one load.
[[gnu::always_inline]] inline Channel::FieldInWord fieldInWordOf(int first, int whole, int span,
                                                                 bool point, int decimals) {
  Channel::FieldInWord field;
  field.firstDigit = static_cast<std::int8_t>(first);
  field.beforePoint = point ? bytesOf(1, whole + 1) : 0;
  field.afterPoint = point ? bytesOf(whole + 1, span) : bytesOf(0, span);
  field.lastShift = static_cast<std::int8_t>(span <= 8 ? 8 * (8 - span) : 0);
  field.decimals = static_cast<std::int8_t>(decimals);
  return field;
}

// The value of such a field of the record at `at`: the digits before the point move up over it,
// and all of them to the top of the word.
[[gnu::always_inline]] inline double fieldInWord(const char* at, const Channel::FieldInWord& f) {
  std::uint64_t word;
  std::memcpy(&word, at + f.firstDigit, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  word = ((word << 8) & f.beforePoint) | (word & f.afterPoint);
  return plainValue(false, topDigits(word << f.lastShift), f.decimals);
}

// The record of six fields as Dorvane writes it: the date in 6 columns, then five numbers each
// right-aligned in 10 columns after at least one blank, then the line end, 58 bytes in all with
// CR LF. Files of thousands of such lines are read record by record from fixed places: where a
// record ends does not wait on the digits of its fields.
constexpr int kLayoutFields = 6;
// A market record: a date, the index close and the index A.
constexpr int kMarketRecordFields = 3;
constexpr int kLayoutWidth = 56;
constexpr int kLayoutFieldEnds[kLayoutFields] = {6, 16, 26, 36, 46, 56};

#if defined(__SSE2__)
// The six fields of a record laid out so at `at`, as plainField would read them one by one, and
// where the next record starts; nothing where the bytes are anything else (a sign, a field out of
// its columns, a second point, a field without a digit, another line end) or the window does not
// hold 64 bytes from `at` on.
const char* layoutRecord(const char* at, const char* end, char lineEnd,
                         double (&values)[kLayoutFields], Channel::RecordShape& shape) {
  if (end - at < 64) return nullptr;
  const ByteClasses classes = classesOf<4, true, false>(at, lineEnd);
  std::uint64_t blanks = classes.blanks;
  const std::uint64_t digits = classes.digits;
  std::uint64_t points = classes.points;
  constexpr std::uint64_t kFieldColumns = (std::uint64_t{1} << kLayoutWidth) - 1;
  // Every column a blank, a digit or a point; the line end right after the last field.
  bool laidOut = ((blanks | digits | points) & kFieldColumns) == kFieldColumns;
  const char* next = at + kLayoutWidth;
  if (*next == '\r' && lineEnd == '\r' && next[1] == '\n') {
    next += 2;
  } else if (*next == '\n' && lineEnd == '\n') {
    next += 1;
  } else {
    return nullptr;
  }
  // A record whose blanks and points stand where the last one's did has its fields in the same
  // places: what was checked and found of them holds for it too.
  blanks &= kFieldColumns;
  points &= kFieldColumns;
  if (!laidOut) return nullptr;
  if (blanks != shape.blanks || points != shape.points) {
    // Only the fields whose blanks or points moved are found again (a volume of one digit more,
    // a price past 10 or 100); the others stand as they were.
    const std::uint64_t moved = (blanks ^ shape.blanks) | (points ^ shape.points);
    int start = 0;
#pragma GCC unroll 6
    for (int field = 0; field < kLayoutFields; ++field) {
      const int stop = kLayoutFieldEnds[field];
      const std::uint64_t columns =
          ((std::uint64_t{1} << stop) - 1) & ~((std::uint64_t{1} << start) - 1);
      if ((moved & columns) == 0) {
        start = stop;
        continue;
      }
      // Blanks first, then the field up to its last column with a digit and at most one point;
      // after the date a blank ends the field before.
      const std::uint64_t leading = (blanks & columns) >> start;
      const std::uint64_t point = points & columns;
      laidOut &= (leading & (leading + 1)) == 0 && (point & (point - 1)) == 0 &&
                 (digits & columns) != 0 && (field == 0 || (leading & 1) != 0);
      const int first = start + std::countr_zero(~leading);
      const int pointAt = point != 0 ? std::countr_zero(point) : stop;
      shape.pointAt[field] = static_cast<std::int8_t>(pointAt);
      shape.whole[field] = static_cast<std::int8_t>(pointAt - first);
      shape.decimals[field] = static_cast<std::int8_t>(point != 0 ? stop - pointAt - 1 : 0);
      // The digits and the point from the first digit on, if they fit in a word.
      shape.fits[field] = stop - first <= 8;
      shape.words[field] =
          fieldInWordOf(first, pointAt - first, stop - first, point != 0, shape.decimals[field]);
      start = stop;
    }
    bool inWords = true;
    for (const bool fits : shape.fits) inWords &= fits;
    shape.inWords = inWords;
    if (!laidOut) {
      shape.blanks = ~std::uint64_t{0};
      return nullptr;
    }
    shape.blanks = blanks;
    shape.points = points;
  }
  if (shape.inWords) {
#pragma GCC unroll 6
    for (int field = 0; field < kLayoutFields; ++field) {
      values[field] = fieldInWord(at, shape.words[field]);
    }
    return next;
  }
#pragma GCC unroll 6
  for (int field = 0; field < kLayoutFields; ++field) {
    const int pointAt = shape.pointAt[field];
    const int wholeDigits = shape.whole[field];
    const int decimals = shape.decimals[field];
    // Nine digits before the point at most (a volume): the first of them apart.
    const int eight = wholeDigits > 8 ? 8 : wholeDigits;
    std::uint64_t number = eightDigits(at + pointAt - eight, eight);
    if (wholeDigits > 8) number += static_cast<std::uint64_t>(at[pointAt - 9] - '0') * 100000000;
    number = number * kWholePowersOfTen[decimals] + eightDigits(at + pointAt + 1, decimals);
    values[field] = plainValue(false, number, decimals);
  }
  return next;
}

// Whether the channel's next byte starts a line: only there can a record start.
bool atLineStart(const Channel& c) {
  return c.position == 0 || c.buffer[c.position - 1] == '\n' || c.buffer[c.position - 1] == '\r';
}
#endif

#if defined(__SSE2__)

// The three fields of a market record as the files of data sites give it, "920803,485.45,1.32"
// and the line end, read as plainField would read them one by one; where the next record starts.
// Nothing where the record is anything else (a blank, a sign, an empty field, more than eight
// digits on either side of a point, another line end) or the window does not hold 48 bytes from
// `at` on.
const char* marketRecord(const char* at, const char* end, char lineEnd,
                         double (&values)[kMarketRecordFields], Channel::MarketShape& shape) {
  if (end - at < 48) return nullptr;
  const ByteClasses classes = classesOf<2, false, true>(at, lineEnd);
  const auto digits = static_cast<std::uint32_t>(classes.digits);
  const auto points = static_cast<std::uint32_t>(classes.points);
  const auto commas = static_cast<std::uint32_t>(classes.commas);
  const auto ends = static_cast<std::uint32_t>(classes.lineEnds);
  if (ends == 0) return nullptr;
  const int last = std::countr_zero(ends);
  const std::uint32_t before = (std::uint32_t{1} << last) - 1;
  // Two commas and otherwise digits and points up to the line end.
  const std::uint32_t inside = commas & before;
  const std::uint32_t second = inside & (inside - 1);
  if (((digits | points | commas) & before) != before || inside == 0 || second == 0 ||
      (second & (second - 1)) != 0 || last + 2 > 32) {
    return nullptr;
  }
  const char* next = at + last + 1;
  if (lineEnd == '\r') {
    if (*next != '\n') return nullptr;
    ++next;
  }
  // A record whose commas, points and line end stand where the last one's did has its digits in
  // the same places: each field is one load, as in layoutRecord.
  if (inside == shape.commas && (points & before) == shape.points && last == shape.last) {
#pragma GCC unroll 3
    for (int field = 0; field < kMarketRecordFields; ++field) {
      values[field] = fieldInWord(at, shape.words[field]);
    }
    return next;
  }
  const int firstComma = std::countr_zero(commas);
  const int secondComma = std::countr_zero(commas & (commas - 1));
  const int starts[kMarketRecordFields] = {0, firstComma + 1, secondComma + 1};
  const int stops[kMarketRecordFields] = {firstComma, secondComma, last};
  Channel::MarketShape found;
  bool inWords = true;
  for (int field = 0; field < kMarketRecordFields; ++field) {
    const std::uint32_t columns =
        ((std::uint32_t{1} << stops[field]) - 1) & ~((std::uint32_t{1} << starts[field]) - 1);
    const std::uint32_t point = points & columns;
    if ((digits & columns) == 0 || (point & (point - 1)) != 0) return nullptr;
    const int pointAt = point != 0 ? std::countr_zero(point) : stops[field];
    const int whole = pointAt - starts[field];
    const int decimals = point != 0 ? stops[field] - pointAt - 1 : 0;
    if (whole > 8 || decimals > 8) return nullptr;
    const std::uint64_t number =
        eightDigits(at + starts[field], whole) * kWholePowersOfTen[decimals] +
        eightDigits(at + pointAt + 1, decimals);
    // More than 15 significant digits are left to the full reader, as plainField leaves them.
    if (number >= 1000000000000000ull) return nullptr;
    values[field] = plainValue(false, number, decimals);
    // The field's digits and point in one word, if they fit.
    const int span = stops[field] - starts[field];
    inWords &= span <= 8;
    found.words[field] = fieldInWordOf(starts[field], whole, span, point != 0, decimals);
  }
  // Shapes of longer fields are not kept: they are read as above each time.
  if (inWords) {
    found.commas = inside;
    found.points = points & before;
    found.last = last;
    shape = found;
  }
  return next;
}
#endif

// The stop for an output that could not be written, naming the file and how far it got.
[[noreturn]] void stopWriting(int error, const Channel& c,
                              SourcePlace where = SourcePlace::here()) {
  throw StopNotice{std::string(writeFailure(error)), where, StopKind::Error,
                   WriteStop{c.name, c.lastLine}};
}

// Closes the channel; 0 or the error number of a failed write or close, with
// `failed` then keeping where the file got.
int closeChannel(Channel& c, std::optional<WriteStop>* failed = nullptr) {
  int error = 0;
  if (c.fd >= 0) {
    if (c.mode != FileMode::Input) error = flushChannel(c, c.buffer.size());
    if (::close(c.fd) != 0 && error == 0 && c.mode != FileMode::Input) error = errno;
  }
  if (error != 0 && failed != nullptr) *failed = WriteStop{c.name, c.lastLine};
  c = Channel{};
  return error;
}

}  // namespace

Channel& Files::openChannel(int channel, FileMode wanted) {
  if (channel < 1 || channel > kMaxChannel || !channels_[channel].open()) {
    stopWithNotice(kBadFileNumber);
  }
  Channel& c = channels_[channel];
  bool input = c.mode == FileMode::Input;
  if (input != (wanted == FileMode::Input)) stopWithNotice(kBadFileMode);
  return c;
}

void Files::writeText(int channel, std::string_view text, bool endLine) {
  Channel& c = openChannel(channel, FileMode::Output);
  c.buffer += text;
  if (endLine) this->endLine(c);
}

void Files::endLine(Channel& c) {
  c.buffer += lineEndOf(c);
  lineEnded(c);
}

void Files::lineEnded(Channel& c) {
  c.finished = c.buffer.size();
  // An appended line goes to the system at once, so that no day the user typed
  // is lost when the program is killed.
  if (c.mode == FileMode::Append || c.buffer.size() >= kWriteBlock) writeOut(c);
}

void Files::writeOut(Channel& c) {
  if (int error = flushChannel(c, c.finished)) {
    platform::endIfInterrupted();
    stopWriting(error, c);
  }
}

void Files::writePending() {
  for (Channel& c : channels_) {
    if (c.fd >= 0 && c.mode != FileMode::Input && c.finished > 0) writeOut(c);
  }
}

void Files::refuseNonFinite(int channel, std::initializer_list<Number> values) {
  for (const Number& value : values) {
    // A whole number is always finite.
    if (const auto* single = std::get_if<float>(&value);
        single == nullptr || std::isfinite(*single)) {
      if (const auto* real = std::get_if<double>(&value); real == nullptr || std::isfinite(*real)) {
        continue;
      }
    }
    // The line cannot be finished, so its beginning is not written either.
    Channel& c = openChannel(channel, FileMode::Output);
    c.buffer.resize(c.finished);
    stopWithNotice(kOverflow);
  }
}

bool isPlainFileName(std::string_view name) {
  static constexpr std::string_view kAllowedPunctuation = "!#$%&'()-@^_`{}~.";
  if (name.empty() || name.front() == '.') return false;
  for (char ch : name) {
    bool letterOrDigit =
        (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (!letterOrDigit && kAllowedPunctuation.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

namespace {

// The descriptor of the file opened for the mode, or a stop with the notice of why not.
int openDescriptor(const std::string& path, FileMode mode) {
  // Without O_NONBLOCK the open of a FIFO would wait for its other end for ever.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case FileMode::Input:
      flags |= O_RDONLY;
      break;
    case FileMode::Output:
      // Emptied only after the checks of openFile, so a refused open destroys nothing.
      flags |= O_WRONLY | O_CREAT;
      break;
    case FileMode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  int fd;
  for (;;) {
    fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0 || errno != EINTR) break;
    platform::endIfInterrupted();
  }
  if (fd < 0) {
    if (errno == ENOENT && mode == FileMode::Input) stopWithNotice(kNotFound);
    if (errno == ENOSPC || errno == EDQUOT) stopWithNotice(kDiskFull);
    stopWithNotice(kAccessError);
  }
  return fd;
}

}  // namespace

void Files::openFile(std::string_view name, FileMode mode, int channel) {
  openChannelFile(name, mode, channel, nullptr);
}

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a file as fstat gives it is the one a count read, unchanged since.
bool sameFile(const struct stat& info, const Files::CountedFile& counted) {
  return S_ISREG(info.st_mode) && info.st_dev == counted.device && info.st_ino == counted.inode &&
         info.st_size == counted.size && sameTime(info.st_mtim, counted.modified) &&
         sameTime(info.st_ctim, counted.changed);
}

}  // namespace

bool Files::openCounted(std::string_view name, int channel, const CountedFile& counted) {
  // The file as its name finds it now: where it is still the one counted, nothing but the
  // count's fields would be read, so it is not opened at all; otherwise it is opened and read.
  if (channel >= 1 && channel <= kMaxChannel && !channels_[channel].open() &&
      isPlainFileName(name)) {
    std::string path(name);
    struct stat info {};
    bool apart = ::stat(path.c_str(), &info) == 0 && sameFile(info, counted);
    // A file written on another channel is refused by openFile, with its notice.
    for (const Channel& other : channels_) {
      apart &= !(other.open() && other.mode != FileMode::Input && other.device == info.st_dev &&
                 other.inode == info.st_ino);
    }
    if (apart) {
      Channel& c = channels_[channel];
      c = Channel{};
      c.onCount = true;
      c.mode = FileMode::Input;
      c.name = std::move(path);
      c.regular = true;
      c.device = info.st_dev;
      c.inode = info.st_ino;
      takeFields(c, counted);
      return true;
    }
  }
  return openChannelFile(name, FileMode::Input, channel, &counted);
}

bool Files::openChannelFile(std::string_view name, FileMode mode, int channel,
                            const CountedFile* counted) {
  if (channel < 1 || channel > kMaxChannel) stopWithNotice(kBadFileNumber);
  if (channels_[channel].open()) stopWithNotice(kAlreadyOpen);
  if (!isPlainFileName(name)) stopWithNotice(kBadFileName);
  std::string path(name);
  const int fd = openDescriptor(path, mode);
  struct stat info {};
  // Data lives in regular files; a character device is one the user named on
  // purpose (a link to /dev/null or /dev/full). Reads and writes then wait as
  // usual, and a signal still ends them. O_NONBLOCK does nothing to a regular
  // file, so only a device has it taken off again.
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode)) ||
      (S_ISCHR(info.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    stopWithNotice(kAccessError);
  }
  // A file written on one channel and open on another would have the two overwrite each other.
  for (const Channel& other : channels_) {
    if (other.open() && other.device == info.st_dev && other.inode == info.st_ino &&
        (mode != FileMode::Input || other.mode != FileMode::Input)) {
      ::close(fd);
      stopWithNotice(kAlreadyOpen);
    }
  }
  Channel& c = channels_[channel];
  c = Channel{};
  c.fd = fd;
  c.mode = mode;
  c.name = path;
  c.regular = S_ISREG(info.st_mode);
  c.device = info.st_dev;
  c.inode = info.st_ino;
  // Output gathers up to a block before it is written: room for it once, not by doubling.
  if (mode == FileMode::Output) c.buffer.reserve(kWriteBlock + kMaxField);
  if (!c.regular) return false;
  // The fields of a count of this very file are taken, and the file need not be read at all.
  if (counted != nullptr && sameFile(info, *counted)) {
    takeFields(c, *counted);
    return true;
  }
  // The old content is written over and cut where the new ends, not emptied
  // first: freeing a file's blocks and allocating them again cost more than a
  // whole run, and until the first lines are written the last run's file stays.
  if (mode == FileMode::Output) c.oldEnd = info.st_size;
  if (mode == FileMode::Input) {
    // A small file is read whole into a window of its size, not of a full block.
    const auto whole = static_cast<std::size_t>(info.st_size) + 1;
    c.readBlock = std::clamp(whole, kSmallestReadBlock, kReadBlock);
    if (whole > kReadBlock) {
      c.lineFeedEnds = !holdsByte(fd, info.st_size, '\r');
    } else {
      // Read at once, its line ends are seen in the window; a read that gives less than it
      // asked for has reached the end of the file.
      readWindow(c);
      const std::size_t held = std::min(c.buffer.size(), static_cast<std::size_t>(info.st_size));
      c.lineFeedEnds = std::memchr(c.buffer.data(), '\r', held) == nullptr;
      if (c.buffer.size() < c.readBlock) c.exhausted = true;
    }
  }
  if (mode == FileMode::Append) c.committed = prepareAppend(c, info.st_size);
  return false;
}

double Files::readNumber(int channel, int record, NumberType range) {
  return readOne(openChannel(channel, FileMode::Input), record, range, true);
}

double Files::readOne(Channel& c, int record, NumberType range, [[maybe_unused]] bool tryRecord) {
  if (c.nextKept < c.keptFields.size()) {
    const std::size_t index = c.nextKept++;
    const double value = c.keptFields[index];
    if (range == NumberType::Single && !std::isfinite(static_cast<float>(value))) {
      const auto tooLarge = std::find_if(c.keptTooLarge.begin(), c.keptTooLarge.end(),
                                         [&](const auto& field) { return field.first == index; });
      refuseField(c, record, tooLarge->second, std::string(kTooLarge));
    }
    return value;
  }
#if defined(__SSE2__)
  // A record laid out as Dorvane writes it is read whole, and its fields are taken from there.
  double values[kLayoutFields];
  if (!tryRecord || !atLineStart(c)) return readField(c, record, range, nullptr);
  if (const char* next =
          layoutRecord(c.buffer.data() + c.position, c.buffer.data() + c.buffer.size(),
                       c.lineFeedEnds ? '\n' : '\r', values, c.recordShape)) {
    c.position = static_cast<std::size_t>(next - c.buffer.data());
    c.kept.assign(values + 1, values + kLayoutFields);
    c.keptFields = c.kept;
    c.keptTooLarge.clear();
    c.nextKept = 0;
    return values[0];
  }
#endif
  return readField(c, record, range, nullptr);
}

void Files::readNumbersOfWindow(int channel, int record, std::span<const NumberType> ranges,
                                std::span<double> values) {
  Channel& c = openChannel(channel, FileMode::Input);
  const std::size_t count = ranges.size();
  // Kept fields, all of them fit for their variables; anything else field by field, with its
  // notice.
  if (c.nextKept + count <= c.keptFields.size()) {
    bool fit = true;
    for (std::size_t i = 0; i < count; ++i) {
      const double value = c.keptFields[c.nextKept + i];
      values[i] = value;
      fit &= ranges[i] != NumberType::Single || std::isfinite(static_cast<float>(value));
    }
    if (fit) {
      c.nextKept += count;
      return;
    }
  }
#if defined(__SSE2__)
  if (count == kMarketRecordFields && c.nextKept == c.keptFields.size()) {
    double fields[kMarketRecordFields];
    if (const char* next =
            marketRecord(c.buffer.data() + c.position, c.buffer.data() + c.buffer.size(),
                         c.lineFeedEnds ? '\n' : '\r', fields, c.marketShape)) {
      c.position = static_cast<std::size_t>(next - c.buffer.data());
      std::copy(fields, fields + kMarketRecordFields, values.begin());
      return;
    }
  }
  if (count == kLayoutFields && c.nextKept == c.keptFields.size()) {
    double laidOut[kLayoutFields];
    if (const char* next =
            layoutRecord(c.buffer.data() + c.position, c.buffer.data() + c.buffer.size(),
                         c.lineFeedEnds ? '\n' : '\r', laidOut, c.recordShape)) {
      c.position = static_cast<std::size_t>(next - c.buffer.data());
      std::copy(laidOut, laidOut + kLayoutFields, values.begin());
      return;
    }
  }
#endif
  // Field by field; a record of six was looked at as a whole already.
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = readOne(c, record, ranges[i], i == 0 && count != kLayoutFields);
  }
}

std::optional<int> Files::countRecords(int channel, int fieldsPerRecord, int atMost) {
  Channel& c = openChannel(channel, FileMode::Input);
  const long enough = static_cast<long>(atMost) * fieldsPerRecord;
  std::vector<double> fields;
  fields.reserve(static_cast<std::size_t>(std::min(enough, 64L * 1024)));
  std::vector<std::pair<std::size_t, std::string>> tooLarge;
  try {
    while (!atEnd(channel)) {
      if (static_cast<long>(fields.size()) == enough) break;
#if defined(__SSE2__)
      // Records laid out as Dorvane writes them, as long as they come.
      const char lineEnd = c.lineFeedEnds ? '\n' : '\r';
      double values[kLayoutFields];
      bool taken = false;
      while (enough - static_cast<long>(fields.size()) >= kLayoutFields && atLineStart(c)) {
        const char* next =
            layoutRecord(c.buffer.data() + c.position, c.buffer.data() + c.buffer.size(), lineEnd,
                         values, c.recordShape);
        if (next == nullptr) break;
        c.position = static_cast<std::size_t>(next - c.buffer.data());
        // One by one: a range insert would be a call of memmove for each record.
        for (const double value : values) fields.push_back(value);
        taken = true;
      }
      if (taken) continue;
#endif
      std::string text;
      const double value = readField(c, 0, NumberType::Double, &text);
      if (!std::isfinite(static_cast<float>(value))) tooLarge.emplace_back(fields.size(), text);
      fields.push_back(value);
    }
  } catch (const StopNotice&) {
    return std::nullopt;
  }
  const long count = static_cast<long>(fields.size());
  c.kept = std::move(fields);
  c.keptFields = c.kept;
  c.keptTooLarge = std::move(tooLarge);
  c.nextKept = 0;
  if (count == enough) return atMost;
  if (count % fieldsPerRecord != 0) return std::nullopt;
  return static_cast<int>(count / fieldsPerRecord);
}

namespace {

// The identity of an open file and its state, as CountedFile keeps it.
bool identify(int fd, Files::CountedFile& file) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  file.device = info.st_dev;
  file.inode = info.st_ino;
  file.size = info.st_size;
  file.modified = info.st_mtim;
  file.changed = info.st_ctim;
  return true;
}

}  // namespace

std::optional<Files::CountedFile> Files::countedFile(int channel) {
  Channel& c = openChannel(channel, FileMode::Input);
  if (c.nextKept != 0 || peek(c) >= 0) return std::nullopt;
  CountedFile file;
  if (!identify(c.fd, file)) return std::nullopt;
  file.fields =
      std::make_shared<const std::vector<double>>(c.keptFields.begin(), c.keptFields.end());
  file.tooLarge = c.keptTooLarge;
  return file;
}

void Files::takeFields(Channel& c, const CountedFile& counted) {
  c.lent = counted.fields;
  c.keptFields = *c.lent;
  c.keptTooLarge = counted.tooLarge;
  c.nextKept = 0;
  // The file was read to its end: nothing of it is left to read after the fields.
  c.buffer.clear();
  c.position = 0;
  c.exhausted = true;
}

double Files::readField(Channel& c, int record, NumberType range, std::string* text) {
  const char lineEnd = c.lineFeedEnds ? '\n' : '\r';
  // Such a value always fits a single.
  if (double value = 0; plainField(c, lineEnd, value)) return value;
  while (peek(c) == ' ') ++c.position;
  if (peek(c) < 0) {
    if (record == 0) stopWithNotice(kPastEnd);
    stopWithNotice(c.name + std::string(kRecord) + std::to_string(record) + ": " +
                   std::string(kPastEnd));
  }
  std::string field;
  bool tooLong = false;
  int ch;
  while ((ch = peek(c)) >= 0 && ch != ' ' && ch != ',' && ch != lineEnd) {
    ++c.position;
    // In a file of CR LF lines a line feed inside a field belongs to it and is ignored.
    if (ch == '\n') continue;
    if (field.size() < kMaxField) {
      field += static_cast<char>(ch);
    } else {
      tooLong = true;
    }
  }
  if (ch == ' ') {
    while (peek(c) == ' ') ++c.position;
    ch = peek(c);
  }
  if (ch == ',') {
    ++c.position;
  } else if (ch == lineEnd) {
    ++c.position;
    if (ch == '\r' && peek(c) == '\n') ++c.position;
  }
  if (tooLong)
    refuseField(c, record, field, "is longer than " + std::to_string(kMaxField) + " characters");
  if (text != nullptr) *text = field;
  NumberScan scan = scanNumber(field, NumberType::Double);
  if (!scan.found || scan.end != field.size())
    refuseField(c, record, field, std::string(kNotANumber));
  // A field too large for its variable would otherwise become an infinity.
  const double value = std::get<double>(scan.value);
  if (scan.outOfRange || (range == NumberType::Single && !std::isfinite(static_cast<float>(value))))
    refuseField(c, record, field, std::string(kTooLarge));
  return value;
}

bool Files::atEndOfWindow(int channel) {
  Channel& c = openChannel(channel, FileMode::Input);
  if (c.nextKept < c.keptFields.size()) return false;
  return peek(c) < 0;
}

void Files::writeDayLine(int channel, std::int16_t day, double date,
                         std::span<const float, 4> singles) {
  char line[kListLineValues * (kMaxFreeForm + 1)];
  char* end = common::writeDayLine(line, day, date, singles);
  if (end == nullptr) {
    writeList(channel, {day, date, singles[0], singles[1], singles[2], singles[3]});
    return;
  }
  // Finite as it could be written so; with its line end, in one store of the line.
  Channel& c = openChannel(channel, FileMode::Output);
  const std::string_view ending = lineEndOf(c);
  end = std::copy(ending.begin(), ending.end(), end);
  c.buffer.append(line, end);
  lineEnded(c);
}

void Files::writeList(int channel, std::initializer_list<Number> values) {
  // Built on the stack and stored at once: a result file is thousands of these lines.
  constexpr std::size_t kShortLine = kListLineValues;
  refuseNonFinite(channel, values);
  Channel& c = openChannel(channel, FileMode::Output);
  if (values.size() <= kShortLine) {
    char line[kShortLine * (kMaxFreeForm + 1)];
    c.buffer.append(line, writeListLine(line, {values.begin(), values.size()}));
  } else {
    for (const Number& value : values) {
      if (&value != values.begin()) c.buffer += ',';
      appendListForm(c.buffer, value);
    }
  }
  endLine(c);
}

void Files::writeTemplate(int channel, std::string_view templ, std::initializer_list<Number> values,
                          Ending ending) {
  refuseNonFinite(channel, values);
  writeText(channel, formatTemplate(templ, values), ending == Ending::Line);
}

void Files::closeAll() {
  int firstError = 0;
  std::optional<WriteStop> failed;
  for (Channel& c : channels_) {
    int error = closeChannel(c, firstError == 0 ? &failed : nullptr);
    if (firstError == 0) firstError = error;
  }
  if (firstError == EINTR) platform::endIfInterrupted();
  if (firstError != 0) {
    throw StopNotice{std::string(writeFailure(firstError)), SourcePlace::here(), StopKind::Error,
                     failed};
  }
}

void Files::closeAllQuietly() {
  for (Channel& c : channels_) closeChannel(c);
}

}  // namespace common
