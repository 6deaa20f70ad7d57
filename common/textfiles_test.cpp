#include "common/textfiles.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/stop.h"
#include "platform/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace common {
namespace {

using testing_support::ScratchDir;

// What a program run leaves for a test to judge. A stop through a notice gives status 1, an
// interrupt 128 plus the signal number, and a normal end 0.
struct Outcome {
  int status;
  std::string notice;  // the message of the stop notice, empty when none
};

// Executes the body as a whole program and picks the notice out of the driver's transcript. A
// message that does not have the shape of kNotice counts as no notice, so the tests of failures
// compare the text as well as the status.
Outcome run(void (*body)(Files&)) {
  platform::ScriptedDriver driver;
  driver.redirected(true);
  int status = runProgram(driver, nullptr, "Tollan  ", body);
  // The module name is given with two trailing blanks and the notice puts one more before "at",
  // which makes the three blanks in the pattern. The group takes the message from the start of its
  // line up to " in module".
  static const std::regex kNotice(
      "\n([^\n]*) in module Tollan   at address [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\n");
  std::smatch match;
  std::string notice;
  if (std::regex_search(driver.transcript, match, kNotice)) notice = match[1].str();
  return {status, notice};
}

std::vector<double> fieldsRead;
std::vector<bool> endsSeen;
bool endAfterReading = false;

// Reads every field of IN.ARM until atEnd says the file is done.
void readWholeFile(Files& files) {
  fieldsRead.clear();
  files.openFile("IN.ARM", FileMode::Input, 1);
  while (!files.atEnd(1)) fieldsRead.push_back(files.readNumber(1));
  // Asked once more after the loop, to check that the answer stays true when nothing is read in
  // between.
  endAfterReading = files.atEnd(1);
}

// A file's bytes and the numbers that must come out of it, in order.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<double> fields;
};

const ReadCase kReadCases[] = {
    {"commas", "1,2,3\r\n", {1, 2, 3}},
    {"blanks", "1   2   3\r\n", {1, 2, 3}},
    {"blanks around a comma", "1 , 2\r\n", {1, 2}},
    {"blanks before the line end", "1   \r\n2\r\n", {1, 2}},
    {"leading blanks", "   5\r\n", {5}},
    {"several lines", "1,2\r\n3,4\r\n", {1, 2, 3, 4}},
    // A file without any carriage return has its lines ended by line feeds.
    {"line feeds only", "1\n2\n", {1, 2}},
    {"line feeds with commas", "1,2\n3,4\n", {1, 2, 3, 4}},
    {"line feeds after blanks", "1   \n2 , 3\n", {1, 2, 3}},
    {"blank line between line feeds", "1\n\n2\n", {1, 0, 2}},
    {"line feeds without a final one",
     "920803,485.45,1.32\n920804,486,1.1",
     {920803, 485.45, 1.32, 920804, 486, 1.1}},
    // With CR LF line ends a line feed inside a field still belongs to it.
    {"line feed inside a CR LF file", "1\r\n2\n3\r\n", {1, 23}},
    {"lone carriage return", "1\r2\r", {1, 2}},
    // The whole file is searched for a carriage return, not only its first block.
    {"only carriage return after the first 64 KiB",
     std::string(70000, ' ') + "1,2\r\n3\r\n",
     {1, 2, 3}},
    {"line feeds only in more than 64 KiB", std::string(70000, ' ') + "1\n2\n", {1, 2}},
    // A line feed before that carriage return is then inside a field, so a
    // file read as line feeds would give 1 and 2 instead of 12: the carriage
    // return as the first block's last byte, as the second block's first, and further on.
    {"line feed before a carriage return that ends the first 64 KiB",
     std::string(65536 - 4, ' ') + "1\n2\r\n",
     {12}},
    {"line feed before a carriage return that starts the second 64 KiB",
     std::string(65536 - 3, ' ') + "1\n2\r\n",
     {12}},
    {"line feed before the only carriage return after the first 64 KiB",
     std::string(70000, ' ') + "1\n2\r\n",
     {12}},
    {"no final line end", "1,2,3", {1, 2, 3}},
    {"end byte after the last line", "1,2\r\n\x1a", {1, 2}},
    {"end byte after the last line and more",
     "1,2\r\n\x1a"
     "9,9\r\n",
     {1, 2}},
    {"end byte inside a line", "1,2\x1a,3\r\n", {1, 2}},
    {"blank line", "1\r\n\r\n2\r\n", {1, 0, 2}},
    {"exponents", "1.5E3,2D-2,-.5\r\n", {1500, 0.02, -0.5}},
    {"empty file", "", {}},
    {"market records",
     "940714,540.25,.85\r\n940715,541,-.5\r\n",
     {940714, 540.25, 0.85, 940715, 541, -0.5}},
    {"stock line in the template layout",
     "940714    23.300    23.500    23.125    23.375       987\r\n",
     {940714, 23.3, 23.5, 23.125, 23.375, 987}},
    {"stock line with commas",
     "940714,23.3,23.5,23.125,23.375,987\r\n",
     {940714, 23.3, 23.5, 23.125, 23.375, 987}},
    {"three numbers with commas", "940714,123.5,7\r\n", {940714, 123.5, 7}},
    {"three numbers with three blanks each", "940714   123.5   7\r\n", {940714, 123.5, 7}},
};

TEST(TextFiles, ReaderSplitsFieldsAndEndsWhereTheFileEnds) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("IN.ARM", c.bytes);
    Outcome outcome = run(readWholeFile);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.notice);
    // The doubles are compared exactly: the field 485.45 must give the same double as the literal
    // 485.45 in the table.
    EXPECT_EQ(c.fields, fieldsRead);
    EXPECT_TRUE(endAfterReading);
  }
}

// One day as the writer gets it, in single precision, and as the reader returns it. The fields are
// doubles taken from the printed text, so they hold 23.3 and not the value of 23.3f, which differs
// from it after the seventh digit or so.
struct StockDay {
  float prices[4];  // open, high, low, close
  float volume;
  const char* line;
  std::vector<double> fields;
};

const StockDay kStockDays[] = {
    {{23.3f, 23.5f, 23.125f, 23.375f},
     987.0f,
     "940714    23.300    23.500    23.125    23.375       987\r\n",
     {940714, 23.3, 23.5, 23.125, 23.375, 987}},
    {{23.25f, 23.5f, 23.125f, 23.375f},
     987.0f,
     "940714    23.250    23.500    23.125    23.375       987\r\n",
     {940714, 23.25, 23.5, 23.125, 23.375, 987}},
    // A price below one keeps its zero before the point and reads back whole.
    {{0.5f, 0.75f, 0.5f, 0.625f},
     987.5f,
     "940714     0.500     0.750     0.500     0.625       988\r\n",
     {940714, 0.5, 0.75, 0.5, 0.625, 988}},
};
// Current case of the loop below, set before run because the body cannot capture it.
const StockDay* stockDay = nullptr;

TEST(TextFiles, StockLineWrittenInTheTemplateLayoutReadsBack) {
  for (const StockDay& day : kStockDays) {
    SCOPED_TRACE(day.line);
    ScratchDir dir;
    stockDay = &day;
    EXPECT_EQ(0, run(+[](Files& files) {
                   files.openFile("IN.ARM", FileMode::Output, 3);
                   files.writeTemplate(3, "######", {940714.0}, Ending::Stay);
                   // One template serves four values: it starts over for each, and each price
                   // takes ten characters, three blanks and seven for ###.###. So 23.3 becomes "
                   // 23.300". With six characters for the date and ten for the volume the line is
                   // 56 characters long before its CR LF.
                   files.writeTemplate(3, "   ###.###",
                                       {stockDay->prices[0], stockDay->prices[1],
                                        stockDay->prices[2], stockDay->prices[3]},
                                       Ending::Stay);
                   files.writeTemplate(3, "   #######", {stockDay->volume}, Ending::Line);
                   files.closeAll();
                 }).status);
    EXPECT_EQ(day.line, dir.read("IN.ARM"));
    // The second run opens the file with a new Files object, so the values come from the disk and
    // not from a buffer of the writer.
    EXPECT_EQ(0, run(readWholeFile).status);
    EXPECT_EQ(day.fields, fieldsRead);
  }
}

TEST(TextFiles, ReaderCarriesLineEndsAcrossItsReadBlocks) {
  // The second pass makes a file without a single CR, so the choice of line feeds as line ends has
  // to hold over the whole file and not just its first block.
  for (const char* lineEnd : {"\r\n", "\n"}) {
    // The trace shows the length of the line end, 2 for CR LF and 1 for LF, since the characters
    // themselves would break up the message.
    SCOPED_TRACE(std::strlen(lineEnd));
    ScratchDir dir;
    std::string bytes;
    std::vector<double> expected;
    // Lines of varying length, so that CR and LF fall on both sides of a block edge.
    for (int i = 0; bytes.size() < 300 * 1024; ++i) {
      // The blanks run from none to six, so line lengths keep changing: i = 9 gives "940009,
      // 9.25". With 300 KB of such lines and at most 64 KB a read, the reader has to refill its
      // buffer several times in the middle of the data.
      std::string line = std::to_string(940000 + i) + "," + std::string(i % 7, ' ') +
                         std::to_string(i % 1000) + ".25" + lineEnd;
      bytes += line;
      expected.push_back(940000 + i);
      // A quarter is exact in binary, so this sum equals the number read from the text.
      expected.push_back(i % 1000 + 0.25);
    }
    dir.write("IN.ARM", bytes);
    EXPECT_EQ(0, run(readWholeFile).status);
    EXPECT_EQ(expected, fieldsRead);
  }
}

// Every field, the plain decimals a data file holds and the forms around them,
// reads as the number reader takes its text, bit for bit.
TEST(TextFiles, FieldsReadAsTheNumberReaderTakesThem) {
  // The fixed seed makes a failing text come up again in the next run.
  std::mt19937_64 random(11);
  // Forms at the edges of a quick decimal conversion: signs, bare points, leading zeros,
  // exponents, hexadecimal and long digit strings. 9999999999999999 lies above 2^53 =
  // 9007199254740992, where not all integers have a double of their own, so it must be rounded the
  // same way on both paths.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.000",
                                    ".5",
                                    "-.5",
                                    "5.",
                                    "+5",
                                    "007",
                                    "-00.0",
                                    "1e3",
                                    "&H1F",
                                    "2D-3",
                                    "1.5E+2",
                                    "940714",
                                    "0.1",
                                    "-999.999",
                                    "999999999999999",
                                    "9999999999999999",
                                    "123456789012345678",
                                    "1.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    ".0000000000000000000001"};
  for (int i = 0; i < 20000; ++i) {
    // Up to 18 digits with the point anywhere among them, some with a sign and leading zeros.
    std::string digits;
    const int count = 1 + static_cast<int>(random() % 18);
    for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
    // Positions run from 0 to the number of digits plus 1, and the last one means no point. For
    // "123" the draw is 0 to 4: 0 gives ".123", 3 gives "123." and 4 leaves "123".
    const std::size_t point = random() % (digits.size() + 2);
    if (point <= digits.size()) digits.insert(point, ".");
    // The empty string stands twice, so about half of the numbers have no sign.
    const char* signs[] = {"", "", "-", "+"};
    texts.push_back(signs[random() % 4] + digits);
  }
  std::string bytes;
  // Four fields end in a comma and the fifth in CR LF. There are 22 fixed and 20000 random texts,
  // so the last index is 20021, and 20021 % 5 = 1 puts a comma at the very end of the file. The
  // size check below therefore also shows that no empty field is read after a final comma.
  for (std::size_t i = 0; i < texts.size(); ++i) bytes += texts[i] + (i % 5 == 4 ? "\r\n" : ",");
  ScratchDir dir;
  dir.write("IN.ARM", bytes);
  const Outcome outcome = run(readWholeFile);
  // On a stop the fields read so far are too few to compare, so the test ends here and shows the
  // notice, which names the refused field.
  ASSERT_EQ(0, outcome.status) << outcome.notice;
  ASSERT_EQ(texts.size(), fieldsRead.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double expected = std::get<double>(scanNumber(texts[i], NumberType::Double).value);
    // Bits are compared because 0.0 == -0.0 is true, and a sign lost from "-0" or "-00.0" would go
    // unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(fieldsRead[i]))
        << texts[i];
  }
}

// A file with one field that stops the program, and the arguments and notice that go with it. With
// record 0 the notice leaves out the word "record" and its number.
struct RefusedField {
  const char* what;
  std::string bytes;
  int record;        // given to readNumber; 0 for none
  NumberType range;  // given to readNumber
  std::string notice;
};

// Case that the body below reads, set before each run.
const RefusedField* refusedField = nullptr;

TEST(TextFiles, FieldThatCannotBeTakenStopsNamingFileRecordAndField) {
  // A range is judged by value: 1e39 fits a double but is beyond the largest single, about
  // 3.4028E38. The string of 256 digits is one longer than kMaxField, and its notice shows only
  // the first characters and three dots. The escape character is replaced by ?, so a file cannot
  // send control codes to the screen through a notice.
  const RefusedField cases[] = {
      {"text", "1,abc\r\n", 0, NumberType::Double, "IN.ARM: 'abc' is not a number"},
      {"the overflow form", "920803,%1000.000\r\n", 453, NumberType::Double,
       "IN.ARM record 453: '%1000.000' is not a number"},
      {"NaN", "NaN\r\n", 7, NumberType::Double, "IN.ARM record 7: 'NaN' is not a number"},
      {"inf", "inf\n", 7, NumberType::Double, "IN.ARM record 7: 'inf' is not a number"},
      {"a number with text after it", "12abc\r\n", 2, NumberType::Double,
       "IN.ARM record 2: '12abc' is not a number"},
      {"two points", "1.2.3,4\r\n", 2, NumberType::Double,
       "IN.ARM record 2: '1.2.3' is not a number"},
      {"a sign alone", "-\r\n", 2, NumberType::Double, "IN.ARM record 2: '-' is not a number"},
      {"control characters shown as ?", "1\x1b[2J\r\n", 1, NumberType::Double,
       "IN.ARM record 1: '1?[2J' is not a number"},
      {"too large for a double", "1E400,5\r\n", 3, NumberType::Double,
       "IN.ARM record 3: '1E400' is too large"},
      {"too large for a single", "1e39\r\n", 19, NumberType::Single,
       "IN.ARM record 19: '1e39' is too large"},
      {"too small for a single", "-1e39\r\n", 19, NumberType::Single,
       "IN.ARM record 19: '-1e39' is too large"},
      {"longer than a field may be", std::string(256, '1') + ",5\r\n", 4, NumberType::Double,
       "IN.ARM record 4: '11111111111111111111...' is longer than 255 characters"},
      {"a megabyte without a separator", std::string(1 << 20, 'x'), 1, NumberType::Double,
       "IN.ARM record 1: 'xxxxxxxxxxxxxxxxxxxx...' is longer than 255 characters"},
      {"past the end", "1\r\n", 560, NumberType::Double,
       "IN.ARM record 560: Input past end of file"},
  };
  for (const RefusedField& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("IN.ARM", c.bytes);
    refusedField = &c;
    Outcome outcome = run(+[](Files& files) {
      files.openFile("IN.ARM", FileMode::Input, 1);
      // Three reads are enough to reach the refused field, which is the first or second in each
      // case. The stop ends the body there, so the remaining reads are not made.
      for (int i = 0; i < 3; ++i) files.readNumber(1, refusedField->record, refusedField->range);
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(c.notice, outcome.notice);
  }
}

struct CountCase {
  const char* what;
  std::string bytes;
  int atMost;
  std::optional<int> records;  // of three fields
};

const CountCase* countCase = nullptr;
std::optional<int> recordsCounted;
bool countFirst = false;

// Counts IN.ARM when countFirst says so, then reads its fields as singles, each with its record,
// as far as atEnd lets it or a stop ends it.
void countAndRead(Files& files) {
  fieldsRead.clear();
  endsSeen.clear();
  files.openFile("IN.ARM", FileMode::Input, 1);
  if (countFirst) recordsCounted = files.countRecords(1, 3, countCase->atMost);
  for (int field = 0; !files.atEnd(1); ++field) {
    endsSeen.push_back(false);
    fieldsRead.push_back(files.readNumber(1, field / 3 + 1, NumberType::Single));
  }
  endsSeen.push_back(true);
}

// The fields a count keeps are read as the file has them: the same values, ends and notices.
TEST(TextFiles, CountedFieldsReadAsIfTheyHadNotBeenCounted) {
  const CountCase cases[] = {
      {"whole records", "1,2,3\r\n4,5,6\r\n", 10, 2},
      {"more records than counted", "1,2,3\r\n4,5,6\r\n7,8,9\r\n", 2, 2},
      {"line feeds and blanks", "1 2   3\n4 5 6\n", 10, 2},
      {"fields the full reader takes", "&H1F,1D2,\r\n", 10, 1},
      {"too large for a single", "1,2,3\r\n4,-1e39,6\r\n", 10, 2},
      {"a last record that is not whole", "1,2,3\r\n4,5\r\n", 10, std::nullopt},
      {"a field that is no number", "1,x,3\r\n", 10, std::nullopt},
      {"nothing", "", 10, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("IN.ARM", c.bytes);
    countCase = &c;
    countFirst = false;
    const Outcome plain = run(countAndRead);
    const std::vector<double> plainFields = fieldsRead;
    const std::vector<bool> plainEnds = endsSeen;
    countFirst = true;
    recordsCounted = -1;
    const Outcome counted = run(countAndRead);
    EXPECT_EQ(c.records, recordsCounted);
    // A file the count refuses is not read on.
    if (!c.records) continue;
    EXPECT_EQ(plain.status, counted.status);
    EXPECT_EQ(plain.notice, counted.notice);
    EXPECT_EQ(plainFields, fieldsRead);
    EXPECT_EQ(plainEnds, endsSeen);
  }
}

// Counts IN.ARM as six-field records, up to 2000 of them, then reads every field.
void countSixAndRead(Files& files) {
  fieldsRead.clear();
  files.openFile("IN.ARM", FileMode::Input, 1);
  recordsCounted = files.countRecords(1, 6, 2000);
  while (!files.atEnd(1)) fieldsRead.push_back(files.readNumber(1));
}

// Stock records as Dorvane lays them out (the date in 6 columns, five numbers right-aligned in 10)
// and records that only look like them, read field by field and counted first: each field is what
// the number reader makes of its text, to the bit.
TEST(TextFiles, StockRecordsInTheirColumnsReadAsTheNumberReaderTakesThem) {
  std::mt19937_64 random(5);
  const auto digitsOf = [&](int count) {
    std::string text;
    for (int d = 0; d < count; ++d) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  // A number of at most `width` characters with the point anywhere, or none.
  const auto numberOf = [&](int width) {
    std::string text = digitsOf(1 + static_cast<int>(random() % static_cast<unsigned>(width - 1)));
    const std::size_t point = random() % (text.size() + 3);
    if (point <= text.size()) text.insert(point, ".");
    return text.size() <= static_cast<std::size_t>(width) ? text : text.substr(0, width);
  };
  const auto column = [](const std::string& text, int width) {
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
  };
  // Fields that a record in the columns does not hold; each still reads as a number.
  const char* const unlike[] = {"-5.25", "+7", "1E3", "&H1F", "2D-2", "-0", "1.", ".0"};
  for (const char* lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    std::vector<std::string> texts;
    std::string bytes;
    bool goesOn = false;
    for (int record = 0; record < 1500; ++record) {
      std::vector<std::string> fields = {record % 7 == 0 ? std::to_string(record) : digitsOf(6),
                                         numberOf(9),
                                         numberOf(9),
                                         numberOf(9),
                                         numberOf(9),
                                         record % 5 == 0 ? "999999999" : digitsOf(1 + record % 9)};
      const int kind = static_cast<int>(random() % 10);
      if (kind == 0) fields[1 + random() % 5] = unlike[random() % std::size(unlike)];
      // Nine columns leave a blank before it only for eight characters.
      if (kind == 1 || kind == 2 || kind == 5) fields[3] = numberOf(8);
      if (kind == 8) fields[3] = digitsOf(10);
      std::string line = column(fields[0], 6);
      for (std::size_t f = 1; f < fields.size(); ++f) {
        // A field that starts one column early or late, or ends one column early or late, or
        // comes after a comma.
        int width = 10;
        if ((kind == 1 || kind == 2) && f == 3) width = 9;
        if ((kind == 2 && f == 2) || (kind == 5 && f == 4)) width = 11;
        if (kind == 5 && f == 3) width = 9;
        line += kind == 3 && f == 4 ? "," + column(fields[f], 9) : column(fields[f], width);
      }
      if (kind == 4) line += " ";
      // A carriage return alone ends a line too; a line feed alone in a file of CR LF lines
      // belongs to the field, which goes on into the next line.
      const bool crLf = lineEnd[0] == '\r';
      bytes += line + (kind == 6 && crLf ? "\r" : kind == 9 && crLf ? "\n" : lineEnd);
      // Ten digits in ten columns go on from the field before.
      if (kind == 8) {
        fields[2] += fields[3];
        fields.erase(fields.begin() + 3);
      }
      // Unless the next line starts with a blank.
      if (goesOn && fields.front().size() == 6) {
        texts.back() += fields.front();
        fields.erase(fields.begin());
      }
      texts.insert(texts.end(), fields.begin(), fields.end());
      goesOn = kind == 9 && crLf;
      // Two numbers in the columns of one.
      if (kind == 7) {
        bytes += column("12", 6) + "   1     2" + column("3", 10) + column("4", 10) +
                 column("5", 10) + column("6", 10) + lineEnd;
        texts.insert(texts.end(), {"12", "1", "2", "3", "4", "5", "6"});
      }
    }
    // Records of one shape with other digits, some with a point one place away in a field of the
    // same width, and some of another shape between them.
    for (int record = 0; record < 300; ++record) {
      std::vector<std::string> fields = {
          digitsOf(6),        digitsOf(2) + "." + digitsOf(3), digitsOf(2) + "." + digitsOf(3),
          digitsOf(3) + ".5", digitsOf(2) + "." + digitsOf(3), digitsOf(4)};
      if (record % 3 == 1) fields[2] = digitsOf(3) + "." + digitsOf(2);
      if (record % 7 == 3) fields[5] = digitsOf(5);
      // Now and then a record whose fourth field ends a column early, out of the columns.
      std::string line = column(fields[0], 6);
      for (std::size_t f = 1; f < fields.size(); ++f) {
        const bool out = record % 11 == 5 && (f == 3 || f == 4);
        line += column(fields[f], out ? (f == 3 ? 9 : 11) : 10);
      }
      bytes += line + lineEnd;
      texts.insert(texts.end(), fields.begin(), fields.end());
    }
    // The last records are shorter than what is compared at once.
    bytes += "940714 1 2 3 4 5" + std::string(lineEnd) + "940715 6 7 8 9 10";
    for (const char* last : {"940714", "1", "2", "3", "4", "5", "940715", "6", "7", "8", "9", "10"})
      texts.push_back(last);
    ScratchDir dir;
    dir.write("IN.ARM", bytes);
    for (void (*read)(Files&) : {readWholeFile, countSixAndRead}) {
      const Outcome outcome = run(read);
      ASSERT_EQ(0, outcome.status) << outcome.notice;
      ASSERT_EQ(texts.size(), fieldsRead.size());
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::get<double>(scanNumber(texts[i], NumberType::Double).value);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(expected),
                  std::bit_cast<std::uint64_t>(fieldsRead[i]))
            << "field " << i << ": " << texts[i];
      }
    }
    if (texts.size() % 6 == 0) {
      EXPECT_EQ(static_cast<int>(texts.size() / 6), recordsCounted);
    } else {
      EXPECT_EQ(std::nullopt, recordsCounted);
    }
  }
  // A field in the columns that is no number stops the read as it would anywhere else.
  for (const char* field : {"1.2.3", "."}) {
    ScratchDir dir;
    const std::string tail = "    23.500    23.125    23.375       987\r\n";
    const std::string good = "940714    23.300" + tail;
    dir.write("IN.ARM", "940714" + column(field, 10) + tail + good + good);
    const Outcome outcome = run(readWholeFile);
    EXPECT_NE(0, outcome.status);
    EXPECT_EQ("IN.ARM: '" + std::string(field) + "' is not a number", outcome.notice);
  }
}

// Reads IN.ARM as market records (a single and two doubles each), a record at a time.
void readMarketRecords(Files& files) {
  static constexpr NumberType kRanges[] = {NumberType::Single, NumberType::Double,
                                           NumberType::Double};
  fieldsRead.clear();
  files.openFile("IN.ARM", FileMode::Input, 1);
  for (int record = 1; !files.atEnd(1); ++record) {
    double fields[3];
    files.readNumbers(1, record, kRanges, fields);
    fieldsRead.insert(fieldsRead.end(), fields, fields + 3);
  }
}

// Market records as the data sites give them ("920803,485.45,1.32") and records that only look
// like them, read a record at a time: each field is what the number reader makes of its text.
TEST(TextFiles, MarketRecordsReadAtOnceAsTheNumberReaderTakesThem) {
  std::mt19937_64 random(8);
  const auto digitsOf = [&](int count) {
    std::string text;
    for (int d = 0; d < count; ++d) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const auto numberOf = [&]() {
    std::string text = digitsOf(1 + static_cast<int>(random() % 9));
    const std::size_t point = random() % (text.size() + 3);
    if (point <= text.size()) text.insert(point, ".");
    return text;
  };
  const char* const unlike[] = {"-5.25",
                                "+7",
                                "1E3",
                                "&H1F",
                                "123456789.5",
                                ".123456789",
                                "1234567.123456789",
                                "99999999.99999999",
                                "98765432.12345679"};
  for (const char* lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    const bool crLf = lineEnd[0] == '\r';
    std::vector<std::string> texts;
    std::string bytes;
    bool goesOn = false;
    std::vector<std::string> previous;
    for (int record = 0; record < 1500; ++record) {
      std::vector<std::string> fields = {digitsOf(6), numberOf(), numberOf()};
      const int kind = static_cast<int>(random() % 10);
      // Records of the last one's shape, which are read from the places found in it: with other
      // digits, and with a last field one digit longer, its commas and points where they were.
      if (kind >= 8 && !previous.empty() && !goesOn) {
        fields = previous;
        for (std::string& field : fields) {
          for (char& c : field) {
            if (c != '.') c = static_cast<char>('0' + random() % 10);
          }
        }
        if (kind == 9) fields.back() += static_cast<char>('0' + random() % 10);
      }
      if (kind == 0) fields[1 + random() % 2] = unlike[random() % std::size(unlike)];
      std::string line = fields[0] + (kind == 1 ? ", " : ",") + fields[1] + "," + fields[2];
      if (kind == 2) line = fields[0] + "," + fields[1] + "," + fields[2] + " ";
      if (kind == 3) line = fields[0] + "  " + fields[1] + "  " + fields[2];
      // Two records on one line, of a digit each.
      if (kind == 5) {
        fields = {digitsOf(1), digitsOf(1), digitsOf(1)};
        line = fields[0] + "," + fields[1] + "," + fields[2];
        const std::vector<std::string> more = {digitsOf(1), digitsOf(1), digitsOf(1)};
        for (const std::string& field : more) line += "," + field;
        fields.insert(fields.end(), more.begin(), more.end());
      }
      // An empty field is 0.
      if (kind == 4) {
        line = fields[0] + ",," + fields[2];
        fields[1] = "0";
      }
      // That field goes on into the next line, so the line has a fourth to keep whole records.
      if (kind == 7 && crLf) {
        fields.push_back(numberOf());
        line += "," + fields.back();
      }
      bytes += line + (kind == 6 && crLf ? "\r" : kind == 7 && crLf ? "\n" : lineEnd);
      previous = (kind == 0 || kind >= 8) && !goesOn ? fields : std::vector<std::string>{};
      if (goesOn) {
        texts.back() += fields.front();
        fields.erase(fields.begin());
      }
      texts.insert(texts.end(), fields.begin(), fields.end());
      // A line feed alone in a file of CR LF lines belongs to the field, which goes on.
      goesOn = kind == 7 && crLf;
    }
    if (goesOn) texts.back() += "940714";
    bytes += "940714,1,2" + std::string(lineEnd);
    texts.insert(texts.end(), {"1", "2"});
    if (!goesOn) texts.insert(texts.end() - 2, "940714");
    ScratchDir dir;
    dir.write("IN.ARM", bytes);
    const Outcome outcome = run(readMarketRecords);
    ASSERT_EQ(0, outcome.status) << outcome.notice;
    ASSERT_EQ(texts.size(), fieldsRead.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const double expected = std::get<double>(scanNumber(texts[i], NumberType::Double).value);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(fieldsRead[i]))
          << "field " << i << ": " << texts[i];
    }
  }
  // A field that is no number stops the read as it would anywhere else.
  for (const char* field : {"1.2.3", "."}) {
    ScratchDir dir;
    dir.write("IN.ARM",
              "940714," + std::string(field) + ",5\r\n940715,4,5\r\n940716,4,5\r\n940717,4,5\r\n");
    const Outcome outcome = run(readMarketRecords);
    EXPECT_NE(0, outcome.status);
    EXPECT_EQ("IN.ARM record 1: '" + std::string(field) + "' is not a number", outcome.notice);
  }
}

bool byRecords = false;

// Reads IN.ARM as stock records (five singles and a double each), counted first when countFirst
// says so, a record at a time or field by field as byRecords says.
void readStockRecords(Files& files) {
  static constexpr NumberType kRanges[] = {NumberType::Single, NumberType::Single,
                                           NumberType::Single, NumberType::Single,
                                           NumberType::Single, NumberType::Double};
  fieldsRead.clear();
  files.openFile("IN.ARM", FileMode::Input, 1);
  if (countFirst) files.countRecords(1, 6, 100);
  for (int record = 1; !files.atEnd(1); ++record) {
    double fields[6];
    if (byRecords) {
      files.readNumbers(1, record, kRanges, fields);
    } else {
      for (int f = 0; f < 6; ++f) fields[f] = files.readNumber(1, record, kRanges[f]);
    }
    fieldsRead.insert(fieldsRead.end(), fields, fields + 6);
  }
}

// A record read at once gives what its fields read one by one give: the values, and the notice
// of the first field that cannot be taken.
TEST(TextFiles, ARecordReadAtOnceIsItsFieldsReadOneByOne) {
  const std::string laidOut = "940714    23.300    23.500    23.125    23.375       987\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"records in their columns", laidOut + laidOut + laidOut},
      {"records with commas", "940714,23.3,23.5,23.125,23.375,987\r\n940715,1,2,3,4,5\r\n"},
      {"a price too large for a single", laidOut + "940715,1,2,1e39,4,5\r\n" + laidOut},
      {"a volume too large for a single", laidOut + "940715,1,2,3,4,1e39\r\n" + laidOut},
      {"a field that is no number", laidOut + "940715,1,x,3,4,5\r\n" + laidOut},
      {"a last record that is not whole", laidOut + "940715,1,2\r\n"},
  };
  for (const auto& c : cases) {
    for (bool counting : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (counting ? ", counted" : ""));
      ScratchDir dir;
      dir.write("IN.ARM", c.bytes);
      countFirst = counting;
      byRecords = false;
      const Outcome single = run(readStockRecords);
      const std::vector<double> singleFields = fieldsRead;
      byRecords = true;
      const Outcome whole = run(readStockRecords);
      EXPECT_EQ(single.status, whole.status);
      EXPECT_EQ(single.notice, whole.notice);
      EXPECT_EQ(singleFields, fieldsRead);
    }
  }
  countFirst = false;
}

std::optional<Files::CountedFile> counted;
bool fieldsTaken = false;

// Reads IN.ARM as countAndRead does after its channel took the fields counted before, if it could.
void takeAndRead(Files& files) {
  fieldsRead.clear();
  endsSeen.clear();
  fieldsTaken = files.openCounted("IN.ARM", 1, *counted);
  for (int field = 0; !files.atEnd(1); ++field) {
    endsSeen.push_back(false);
    fieldsRead.push_back(files.readNumber(1, field / 3 + 1, NumberType::Single));
  }
  endsSeen.push_back(true);
}

// A file counted to its end lends its fields to another channel that opens it while it is
// unchanged: its reads give what reading the file gives; once the file changed, it is read.
TEST(TextFiles, CountedFieldsGoToAnotherChannelOfTheUnchangedFile) {
  ScratchDir dir;
  dir.write("IN.ARM", "1,2,3\r\n4,-1e39,6\r\n");
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("IN.ARM", FileMode::Input, 1);
                 files.countRecords(1, 3, 10);
                 counted = files.countedFile(1);
               }).status);
  ASSERT_TRUE(counted.has_value());
  countFirst = false;
  const Outcome plain = run(countAndRead);
  const std::vector<double> plainFields = fieldsRead;
  const std::vector<bool> plainEnds = endsSeen;
  const Outcome taken = run(takeAndRead);
  EXPECT_TRUE(fieldsTaken);
  EXPECT_EQ(plain.notice, taken.notice);
  EXPECT_EQ(plainFields, fieldsRead);
  EXPECT_EQ(plainEnds, endsSeen);

  // A channel on the fields of the unchanged file, which it needs no descriptor for, is open as
  // any other: for another open on it, for the file's output on another channel, for a read past
  // the end; closed, it can be opened again. Last, a file open for output on another channel is
  // not taken so (and is then emptied by that channel, as an output file is).
  void (*const onCount[])(Files&) = {
      [](Files& files) {
        files.openCounted("IN.ARM", 1, *counted);
        files.openFile("IN.ARM", FileMode::Input, 1);
      },
      [](Files& files) {
        files.openCounted("IN.ARM", 1, *counted);
        files.openFile("IN.ARM", FileMode::Output, 2);
      },
      [](Files& files) {
        files.openCounted("IN.ARM", 1, *counted);
        for (int field = 0; field < 7; ++field) files.readNumber(1, field / 3 + 1);
      },
      [](Files& files) {
        files.openCounted("IN.ARM", 1, *counted);
        files.closeAll();
        fieldsTaken = files.openCounted("IN.ARM", 1, *counted);
        fieldsRead = {files.readNumber(1, 1)};
      },
      [](Files& files) {
        files.openFile("IN.ARM", FileMode::Output, 2);
        fieldsTaken = files.openCounted("IN.ARM", 1, *counted);
      },
  };
  const char* const notices[] = {"File already open", "File already open",
                                 "IN.ARM record 3: Input past end of file", "",
                                 "File already open"};
  for (std::size_t i = 0; i < std::size(onCount); ++i) {
    SCOPED_TRACE(i);
    fieldsTaken = false;
    EXPECT_EQ(notices[i], run(onCount[i]).notice);
    if (i == 3) {
      EXPECT_TRUE(fieldsTaken);
      EXPECT_EQ((std::vector<double>{1}), fieldsRead);
      EXPECT_EQ("1,2,3\r\n4,-1e39,6\r\n", dir.read("IN.ARM"));
    }
  }

  dir.write("IN.ARM", "7,8,9\r\n");
  EXPECT_EQ(0, run(takeAndRead).status);
  EXPECT_FALSE(fieldsTaken);
  EXPECT_EQ((std::vector<double>{7, 8, 9}), fieldsRead);

  // A count that stopped before the end keeps nothing to lend.
  dir.write("IN.ARM", "1,2,3\r\n4,5,6\r\n");
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("IN.ARM", FileMode::Input, 1);
                 files.countRecords(1, 3, 1);
                 counted = files.countedFile(1);
               }).status);
  EXPECT_FALSE(counted.has_value());
}

// Counterpart of RefusedField: a field just inside the limits and the number it gives.
struct TakenField {
  std::string field;
  NumberType range;
  double value;
};

const TakenField* takenField = nullptr;

TEST(TextFiles, FieldsAtTheEdgeOfWhatIsTakenReadAsNumbers) {
  // The first field has a point and 254 digits, exactly kMaxField = 255 characters, and 0.111...
  // is 1/9. Under Single, 3.4e38 comes back as that double, not rounded to single precision. A
  // value too small for its range, 1e-400, becomes 0 and does not stop the program.
  const TakenField cases[] = {
      {"." + std::string(kMaxField - 1, '1'), NumberType::Double, 1.0 / 9},
      {"3.4e38", NumberType::Single, 3.4e38},
      {"1e300", NumberType::Double, 1e300},
      {"&H1F", NumberType::Double, 31},
      {"1e-400", NumberType::Single, 0},
      {"", NumberType::Double, 0},
  };
  for (const TakenField& c : cases) {
    SCOPED_TRACE(c.field.substr(0, 10));
    ScratchDir dir;
    // A second field follows, so that the tested one ends at a comma. For the empty text the file
    // is ",2", whose first field is empty and reads as 0.
    dir.write("IN.ARM", c.field + ",2\r\n");
    takenField = &c;
    // This body only appends, so the results of the case before must go first.
    fieldsRead.clear();
    EXPECT_EQ(0, run(+[](Files& files) {
                   files.openFile("IN.ARM", FileMode::Input, 1);
                   fieldsRead.push_back(files.readNumber(1, 1, takenField->range));
                 }).status);
    ASSERT_EQ(1u, fieldsRead.size());
    EXPECT_DOUBLE_EQ(c.value, fieldsRead[0]);
  }
}

TEST(TextFiles, AtEndIsTrueRightAfterTheLastFieldAndTakesNothing) {
  ScratchDir dir;
  dir.write("IN.ARM", "7,8\r\n");
  EXPECT_EQ(0, run(+[](Files& files) {
                 endsSeen.clear();
                 files.openFile("IN.ARM", FileMode::Input, 1);
                 // Asked twice before the first read: if atEnd took a byte, the 7 would be lost.
                 endsSeen.push_back(files.atEnd(1));
                 endsSeen.push_back(files.atEnd(1));
                 fieldsRead = {files.readNumber(1)};
                 endsSeen.push_back(files.atEnd(1));
                 fieldsRead.push_back(files.readNumber(1));
                 // True already here, because reading the 8 also took its CR LF. A loop on atEnd
                 // therefore stops without reading an extra empty field.
                 endsSeen.push_back(files.atEnd(1));
               }).status);
  EXPECT_EQ((std::vector<double>{7, 8}), fieldsRead);
  EXPECT_EQ((std::vector<bool>{false, false, false, true}), endsSeen);
}

TEST(TextFiles, WriteListGivesTheListFormWithCrLf) {
  ScratchDir dir;
  EXPECT_EQ(
      0,
      run(+[](Files& files) {
        files.openFile("R.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 940714.0, 23.4375f, -0.1234567f, 0.0123f, 1.5f});
        files.writeList(4, {0.5f, -0.5f, std::int16_t{-3}});
        files.writeList(4, {std::int16_t{19}, 940916.0, 23.375f, -0.8541259f, 0.0213f, -1.204337f});
        // A result line in one piece, and one with a date that is not whole, which goes value
        // by value.
        const float singles[] = {23.375f, -0.8541259f, 0.0213f, -1.204337f};
        files.writeDayLine(4, 20, 940917.0, singles);
        files.writeDayLine(4, -21, 940917.5, singles);
        files.closeAll();
      }).status);
  EXPECT_EQ(
      "19,940714,23.4375,-.1234567,.0123,1.5\r\n.5,-.5,-3\r\n"
      "19,940916,23.375,-.8541259,.0213,-1.204337\r\n"
      "20,940917,23.375,-.8541259,.0213,-1.204337\r\n"
      "-21,940917.5,23.375,-.8541259,.0213,-1.204337\r\n",
      dir.read("R.DAT"));
}

TEST(TextFiles, WriteTemplateStaysOnTheLineUntilEndedWithLine) {
  ScratchDir dir;
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("FMC.ARM", FileMode::Output, 3);
                 // Three calls with Stay or Line build one line of 6 + 20 + 10 = 36 characters,
                 // and the Line of the third adds the CR LF. The next call then starts a new line.
                 files.writeTemplate(3, "######", {940714.0}, Ending::Stay);
                 files.writeTemplate(3, "   ###.###", {23.3f, 23.5f}, Ending::Stay);
                 files.writeTemplate(3, "   #######", {std::int16_t{987}}, Ending::Line);
                 files.writeTemplate(3, "######", {940715.0}, Ending::Line);
                 files.closeAll();
               }).status);
  EXPECT_EQ("940714    23.300    23.500       987\r\n940715\r\n", dir.read("FMC.ARM"));
}

TEST(TextFiles, AppendModeAppendsAndCreates) {
  ScratchDir dir;
  dir.write("A.ARM", "old\r\n");
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("A.ARM", FileMode::Append, 3);
                 // Append creates a missing file, whereas Input stops with "File not found".
                 files.openFile("NEW.ARM", FileMode::Append, 4);
                 files.writeList(3, {std::int16_t{1}});
                 files.writeList(4, {std::int16_t{2}});
                 files.closeAll();
               }).status);
  EXPECT_EQ("old\r\n1\r\n", dir.read("A.ARM"));
  EXPECT_EQ("2\r\n", dir.read("NEW.ARM"));
}

TEST(TextFiles, OutputModeEmptiesTheFile) {
  ScratchDir dir;
  dir.write("O.DAT", "old stuff that is longer\r\n");
  dir.write("E.DAT", "old\r\n");
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("O.DAT", FileMode::Output, 4);
                 // Nothing is written on this channel, so only the close can empty E.DAT. Had the
                 // old content been cut by writes alone, "old" would still be there.
                 files.openFile("E.DAT", FileMode::Output, 5);
                 files.writeList(4, {std::int16_t{5}});
                 files.closeAll();
               }).status);
  EXPECT_EQ("5\r\n", dir.read("O.DAT"));
  EXPECT_EQ("", dir.read("E.DAT"));
}

// The modes of the two opens of one file; the body of the run reads them from here.
FileMode firstMode = FileMode::Input;
FileMode secondMode = FileMode::Input;

// One file may be on two channels only when both read it. The table has the pair of inputs that is
// allowed and four pairs with a writer that are refused.
TEST(TextFiles, FileBeingWrittenCannotBeOpenOnASecondChannel) {
  struct Case {
    FileMode first, second;
    bool refused;
  };
  const Case cases[] = {
      {FileMode::Input, FileMode::Input, false},  {FileMode::Input, FileMode::Output, true},
      {FileMode::Output, FileMode::Output, true}, {FileMode::Output, FileMode::Append, true},
      {FileMode::Append, FileMode::Input, true},
  };
  for (const Case& c : cases) {
    // The tens digit is the first mode and the units digit the second, with Input 0, Output 1 and
    // Append 2: 12 is Output followed by Append.
    SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
    ScratchDir dir;
    dir.write("S.DAT", "1\r\n");
    dir.write("KEEP.DAT", "kept\r\n");
    firstMode = c.first;
    secondMode = c.second;
    Outcome outcome = run(+[](Files& files) {
      // The same file under another name reaches it too.
      std::filesystem::create_symlink("KEEP.DAT", "LINK.DAT");
      // With Input first, both opens use the name S.DAT. Otherwise the second goes through the
      // link, so a comparison of names alone would let it pass.
      files.openFile(firstMode == FileMode::Input ? "S.DAT" : "KEEP.DAT", firstMode, 4);
      files.openFile(firstMode == FileMode::Input ? "S.DAT" : "LINK.DAT", secondMode, 5);
      files.closeAll();
    });
    EXPECT_EQ(c.refused ? 1 : 0, outcome.status);
    EXPECT_EQ(c.refused ? "File already open" : "", outcome.notice);
    // The refused open emptied nothing.
    if (c.first == FileMode::Append) {
      EXPECT_EQ("kept\r\n", dir.read("KEEP.DAT"));
    }
    // Covers the refused Output open and the pair of inputs. When Output comes first the content
    // is not checked, since that open is itself entitled to replace it.
    if (c.first == FileMode::Input) {
      EXPECT_EQ("1\r\n", dir.read("S.DAT"));
    }
  }
}

TEST(TextFiles, CloseAllWritesPendingStayOutput) {
  ScratchDir dir;
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("P.DAT", FileMode::Output, 4);
                 files.writeTemplate(4, "###", {std::int16_t{7}}, Ending::Stay);
                 files.closeAll();
                 // The channel is free again after closeAll.
                 files.openFile("Q.DAT", FileMode::Output, 4);
                 // No close follows, so the end of the program has to bring the unfinished " 8" to
                 // the file.
                 files.writeTemplate(4, "##", {std::int16_t{8}}, Ending::Stay);
               }).status);
  EXPECT_EQ("  7", dir.read("P.DAT"));
  EXPECT_EQ(" 8", dir.read("Q.DAT"));
}

TEST(TextFiles, MissingFileIsFileNotFound) {
  ScratchDir dir;
  Outcome outcome = run(+[](Files& files) { files.openFile("MISSING.ARM", FileMode::Input, 1); });
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("File not found", outcome.notice);
  // The failed open must not leave an empty file behind.
  EXPECT_FALSE(dir.exists("MISSING.ARM"));
}

TEST(TextFiles, ReadingPastTheEndIsInputPastEndOfFile) {
  // \032 is the end byte 0x1A; more data follows it.
  const char* const contents[] = {"1\r\n", "", "   ", "1,2\r\n\0323\r\n"};
  // An octal escape ends after three digits, so \0323 is the end byte and then the character 3.
  // Written as \x1a3 it would be one escape.
  for (const char* bytes : contents) {
    SCOPED_TRACE(bytes);
    ScratchDir dir;
    dir.write("IN.ARM", bytes);
    Outcome outcome = run(+[](Files& files) {
      files.openFile("IN.ARM", FileMode::Input, 1);
      // Three reads run past the end in each case. The file "1" fails at the second, the empty
      // file and the one with only blanks at the first, and the last file at the third, although a
      // 3 stands behind its end byte.
      for (int i = 0; i < 3; ++i) files.readNumber(1);
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Input past end of file", outcome.notice);
  }
}

// Arguments of openFile for the bodies below, set before run. accessMode is shared by the later
// tests that go through the modes.
const char* badName = nullptr;
FileMode accessMode = FileMode::Input;

TEST(TextFiles, NamesOutsideThePlainDirectoryAreBadFileNames) {
  ScratchDir dir;
  // With SUB in place, the path SUB/X.DAT could really be created. Its refusal then comes from the
  // name and not from a missing directory.
  std::filesystem::create_directory(dir.path() / "SUB");
  // The process id keeps the name apart from that of another run at the same time, whose file
  // would upset the checks for existence below.
  std::string escape = "tollan-escape-" + std::to_string(::getpid()) + ".DAT";
  std::string upward = "../" + escape;
  std::string absolute = (std::filesystem::temp_directory_path() / escape).string();
  const std::string names[] = {
      "SUB/X.DAT", upward, absolute, ".DAT", "", "A B.DAT", std::string("A\x01.DAT"),
      "A\\B.DAT",  "..",   "A*.DAT"};
  const FileMode modes[] = {FileMode::Output, FileMode::Append, FileMode::Input};
  // Each name is tried in all three modes. For Input the files do not exist, so "Bad file name"
  // also shows that the name is judged before the file is looked for.
  for (const std::string& name : names) {
    for (FileMode mode : modes) {
      SCOPED_TRACE("name \"" + name + "\" mode " + std::to_string(static_cast<int>(mode)));
      // The pointer stays valid during run because the names array outlives the loop.
      badName = name.c_str();
      accessMode = mode;
      Outcome outcome = run(+[](Files& files) { files.openFile(badName, accessMode, 2); });
      EXPECT_EQ(1, outcome.status);
      EXPECT_EQ("Bad file name", outcome.notice);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / escape));
  EXPECT_FALSE(std::filesystem::exists(absolute));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "SUB"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++entries;
  // The one entry is SUB, so none of the refused opens created a file.
  EXPECT_EQ(1u, entries);
}

TEST(TextFiles, DirectoryIsPathFileAccessError) {
  ScratchDir dir;
  // SUB.DAT passes as a plain name, so the stop has to come from what the name leads to.
  std::filesystem::create_directory(dir.path() / "SUB.DAT");
  for (FileMode mode : {FileMode::Input, FileMode::Output, FileMode::Append}) {
    SCOPED_TRACE(static_cast<int>(mode));
    accessMode = mode;
    Outcome outcome = run(+[](Files& files) { files.openFile("SUB.DAT", accessMode, 4); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Path/File access error", outcome.notice);
  }
}

// The user and group nobody, who own nothing in a scratch directory.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// Exit codes of the child of runUnprivileged besides 0 for an outcome sent.
constexpr int kCannotDropRoot = 77;
// Differs from kCannotDropRoot because the parent skips the test for that one and fails it for
// this one.
constexpr int kCannotSendOutcome = 78;

// The result of runUnprivileged. The outcome means something only while rootDropped is true, as it
// is not filled in otherwise.
struct UnprivilegedOutcome {
  bool rootDropped = true;  // false when root could not become nobody
  Outcome outcome{};
};

// Gives up root for good, since file permissions never stop root. True when the process can no
// longer get root back; a process that is not root has nothing to give up.
bool dropRoot() {
  if (::geteuid() != 0) return true;
  // Groups go first: after setuid the process no longer has the right to change them and would
  // keep root's group permissions.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
    return false;
  // Trying to become root again must fail, which shows that the saved user id has changed as well
  // as the effective one.
  return ::geteuid() == kNobody && ::setuid(0) != 0;
}

// Write may take only part of the data, so the loop moves on by what was taken. A call broken off
// by a signal before it wrote anything is repeated, and any other failure gives false.
bool writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Runs the program in a forked child without root's privileges, so that the child is stopped by
// permissions as any user is. The child sends its exit status and notice back through a pipe and
// ends with _exit, leaving the test framework's state to the parent.
void runUnprivileged(void (*body)(Files&), UnprivilegedOutcome& result) {
  // The result goes out through a reference because the ASSERT macros need a function that returns
  // void. They only leave this function, so the caller has to check for a fatal failure itself.
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds)) << std::strerror(errno);
  const pid_t pid = ::fork();
  if (pid == -1) {
    // Kept before the two closes, which may change errno.
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    FAIL() << "fork: " << std::strerror(error);
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (!dropRoot()) ::_exit(kCannotDropRoot);
    const Outcome outcome = run(body);
    // The status goes out as the raw bytes of an int, followed by the notice without a length. The
    // end of the pipe marks where the notice ends.
    const bool sent = writeAll(fds[1], &outcome.status, sizeof outcome.status) &&
                      writeAll(fds[1], outcome.notice.data(), outcome.notice.size());
    ::_exit(sent ? 0 : kCannotSendOutcome);
  }
  ::close(fds[1]);
  // The parent has just closed its own write end. If that stayed open, read would never report the
  // end of the data and the loop below would wait for ever.
  std::string received;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  // Waiting comes after reading: a child with more output than the pipe holds would block in write
  // while the parent waited for it to end.
  int childStatus = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &childStatus, 0);
  } while (waited < 0 && errno == EINTR);
  ASSERT_EQ(pid, waited) << std::strerror(errno);
  ASSERT_TRUE(WIFEXITED(childStatus)) << "the child ended with signal " << WTERMSIG(childStatus);
  // Not a failure of the code under test, so it is reported through the result and the caller can
  // skip.
  if (WEXITSTATUS(childStatus) == kCannotDropRoot) {
    result.rootDropped = false;
    return;
  }
  ASSERT_EQ(0, WEXITSTATUS(childStatus)) << "the child could not send its outcome";
  // Checked before the copy, which needs a whole int. With an empty notice exactly that many bytes
  // arrive, and substr from there gives an empty string.
  ASSERT_GE(received.size(), sizeof result.outcome.status);
  std::memcpy(&result.outcome.status, received.data(), sizeof result.outcome.status);
  result.outcome.notice = received.substr(sizeof result.outcome.status);
}

TEST(TextFiles, ReadOnlyFileForOutputIsPathFileAccessError) {
  ScratchDir dir;
  dir.write("RO.DAT", "keep\r\n");
  // Mode 0444 also stops the owner of the file, so the test holds for an ordinary user, who stays
  // the owner in the child.
  ASSERT_EQ(0, ::chmod((dir.path() / "RO.DAT").c_str(), 0444));
  // Nobody may enter the directory to find the file, but may not write in it.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  for (FileMode mode : {FileMode::Output, FileMode::Append}) {
    SCOPED_TRACE(static_cast<int>(mode));
    accessMode = mode;
    UnprivilegedOutcome result;
    // A failed ASSERT in the helper only returns from it. Without this check the test would go on
    // with the default outcome.
    ASSERT_NO_FATAL_FAILURE(runUnprivileged(
        +[](Files& files) { files.openFile("RO.DAT", accessMode, 4); }, result));
    if (!result.rootDropped) GTEST_SKIP() << "root could not become nobody (uid 65534)";
    EXPECT_EQ(1, result.outcome.status);
    EXPECT_EQ("Path/File access error", result.outcome.notice);
    // Neither refused open may have shortened or changed the file.
    EXPECT_EQ("keep\r\n", dir.read("RO.DAT"));
  }
}

TEST(TextFiles, WritingToAFullDiskIsDiskFull) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Three ways to reach the failing write. In the first the line waits in memory and the body does
  // not close, so the error comes up only as the program ends and must still give status 1. In the
  // second, Append writes the line at once. In the third, closeAll hands over an unfinished line.
  void (*const bodies[])(Files&) = {
      [](Files& files) {
        files.openFile("FMC.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 940714.0});
      },
      [](Files& files) {
        files.openFile("FMC.DAT", FileMode::Append, 4);
        files.writeTemplate(4, "######", {940714.0}, Ending::Line);
      },
      [](Files& files) {
        files.openFile("FMC.DAT", FileMode::Output, 4);
        files.writeTemplate(4, "######", {940714.0}, Ending::Stay);
        files.closeAll();
      },
  };
  for (void (*body)(Files&) : bodies) {
    ScratchDir dir;
    // Writes to /dev/full fail with "no space left on device". The link gives it a plain name, as
    // openFile refuses a path.
    std::filesystem::create_symlink("/dev/full", dir.path() / "FMC.DAT");
    Outcome outcome = run(body);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Disk full", outcome.notice);
  }
}

TEST(TextFiles, FieldTooLargeForADoubleStops) {
  ScratchDir dir;
  dir.write("IN.ARM", "1E400,5\r\n");
  // readWholeFile gives no record number, so the notice names only the file and the field.
  Outcome outcome = run(readWholeFile);
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("IN.ARM: '1E400' is too large", outcome.notice);
}

TEST(TextFiles, FilesThatAreNotDataFilesAreRefusedWithoutWaiting) {
  for (FileMode mode : {FileMode::Input, FileMode::Output, FileMode::Append}) {
    SCOPED_TRACE(static_cast<int>(mode));
    accessMode = mode;
    ScratchDir dir;
    // Without a writer or reader at its other end, opening a FIFO would wait for ever.
    ASSERT_EQ(0, ::mkfifo("PIPE.DAT", 0600));
    Outcome fifo = run(+[](Files& files) { files.openFile("PIPE.DAT", accessMode, 4); });
    EXPECT_EQ(1, fifo.status);
    EXPECT_EQ("Path/File access error", fifo.notice);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_LE(0, listener);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bind creates the socket's entry in the current directory. The short relative name fits into
    // sun_path, a small fixed array that a full path might overrun.
    std::strcpy(address.sun_path, "SOCK.DAT");
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    Outcome socket = run(+[](Files& files) { files.openFile("SOCK.DAT", accessMode, 4); });
    ::close(listener);
    EXPECT_EQ(1, socket.status);
    EXPECT_EQ("Path/File access error", socket.notice);

    // A device named on purpose is a file like any other.
    std::filesystem::create_symlink("/dev/null", dir.path() / "NULL.DAT");
    // Writing and closing must end with status 0 although a device has no old content to cut off.
    // For Input only the open and the close are tried.
    Outcome device = run(+[](Files& files) {
      files.openFile("NULL.DAT", accessMode, 4);
      if (accessMode != FileMode::Input) files.writeList(4, {std::int16_t{1}});
      files.closeAll();
    });
    EXPECT_EQ(0, device.status);
  }
}

TEST(TextFiles, InterruptEndsAnEndlessRead) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  ScratchDir dir;
  // /dev/zero never ends and has no separator: only the interrupt can end the field.
  std::filesystem::create_symlink("/dev/zero", dir.path() / "ZERO.ARM");
  Outcome outcome = run(+[](Files& files) {
    files.openFile("ZERO.ARM", FileMode::Input, 1);
    platform::interruptNumber = SIGTERM;
    platform::interruptSignal = 1;
    files.readNumber(1);
  });
  platform::interruptSignal = 0;
  EXPECT_EQ(128 + SIGTERM, outcome.status);
  EXPECT_EQ("", outcome.notice);
}

// Lets a file grow only to `bytes` while it lives, as a full disk would; a write
// across the limit is cut short and the next one fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. While it is ignored, the write beyond the limit returns
    // an error that the program can report.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard one stays as it was, so the destructor may raise
    // the soft limit again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would put the old limit back while the first object still needs its own.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST(TextFiles, LineThatCannotBeWrittenWholeIsCutBack) {
  // The text one pass of either loop writes, 45 bytes with its CR LF.
  const std::string line = "260,930811,47.4375,1.835803,.0213,-1.204337\r\n";
  void (*const bodies[])(Files&) = {
      [](Files& files) {
        files.openFile("FMC.DAT", FileMode::Output, 4);
        for (int i = 0; i < 3; ++i)
          files.writeList(4,
                          {std::int16_t{260}, 930811.0, 47.4375f, 1.835803f, .0213f, -1.204337f});
      },
      [](Files& files) {
        files.openFile("FMC.DAT", FileMode::Append, 4);
        for (int i = 0; i < 3; ++i) {
          // The line is built by two calls. When it fails, the "260," of the first must go too,
          // not just the part added by the second.
          files.writeTemplate(4, "###,", {std::int16_t{260}}, Ending::Stay);
          files.writeList(4, {930811.0, 47.4375f, 1.835803f, .0213f, -1.204337f});
        }
      },
  };
  for (void (*body)(Files&) : bodies) {
    ScratchDir dir;
    Outcome outcome;
    {
      // Two lines fit; the third runs over the limit.
      FileSizeLimit limit(2 * line.size() + 10);
      outcome = run(body);
    }
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Disk full", outcome.notice);
    EXPECT_EQ(line + line, dir.read("FMC.DAT"));
  }
}

// The line of day `day` as a result file holds it: always the same length.
std::string dayLine(int day) {
  return std::to_string(1000 + day) + ",930811,47.4375,1.835803,.0213,-1.204337";
}

TEST(TextFiles, AFailedWriteNamesItsFileAndItsLastWholeLine) {
  const std::size_t line = dayLine(0).size() + 2;
  struct Case {
    const char* what;
    std::size_t limit;  // the most the file may grow to
    int lines;
    bool pendingFirst;  // writePending before the close
    int lastWhole;      // the day of the file's last whole line; -1 for none
  };
  const Case cases[] = {
      {"at the close", 2 * line + 10, 3, false, 1},
      {"at a pending write", 2 * line + 10, 3, true, 1},
      {"nothing fits", 10, 3, false, -1},
      {"while the lines are written", 2000 * line + 7, 3000, false, 1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::optional<StopNotice> stop;
    {
      FileSizeLimit limit(c.limit);
      Files files;
      try {
        files.openFile("FMC.DAT", FileMode::Output, 4);
        for (int day = 0; day < c.lines; ++day) {
          files.writeList(
              4, {std::int16_t(1000 + day), 930811.0, 47.4375f, 1.835803f, .0213f, -1.204337f});
        }
        if (c.pendingFirst) files.writePending();
        files.closeAll();
      } catch (const StopNotice& notice) {
        stop = notice;
      }
    }
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ("Disk full", stop->message);
    ASSERT_TRUE(stop->failedWrite.has_value());
    EXPECT_EQ("FMC.DAT", stop->failedWrite->file);
    EXPECT_EQ(c.lastWhole < 0 ? "" : dayLine(c.lastWhole), stop->failedWrite->lastLine);
    const std::string text = dir.read("FMC.DAT");
    EXPECT_EQ(static_cast<std::size_t>(c.lastWhole + 1) * line, text.size());
  }
}

TEST(TextFiles, ValueThatIsNotFiniteIsNeverWritten) {
  void (*const bodies[])(Files&) = {
      [](Files& files) {
        files.openFile("R.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 1.5f});
        files.writeList(4, {std::int16_t{20}, std::numeric_limits<float>::infinity()});
      },
      [](Files& files) {
        files.openFile("R.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 1.5f});
        files.writeTemplate(4, "######", {940714.0}, Ending::Stay);
        files.writeTemplate(4, "   ###.###", {std::numeric_limits<double>::quiet_NaN()},
                            Ending::Line);
      },
      // A line of a result file's kinds, which is written in one piece where it can be.
      [](Files& files) {
        files.openFile("R.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 1.5f});
        files.writeList(4, {std::int16_t{20}, 920827.0, 1.5f, 2.5f,
                            std::numeric_limits<float>::quiet_NaN(), 3.5f});
      },
      [](Files& files) {
        files.openFile("R.DAT", FileMode::Output, 4);
        files.writeList(4, {std::int16_t{19}, 1.5f});
        const float singles[] = {1.5f, -std::numeric_limits<float>::infinity(), 2.5f, 3.5f};
        files.writeDayLine(4, 20, 920827.0, singles);
      },
  };
  for (void (*body)(Files&) : bodies) {
    ScratchDir dir;
    Outcome outcome = run(body);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Overflow", outcome.notice);
    EXPECT_EQ("19,1.5\r\n", dir.read("R.DAT"));
  }
}

// What is in a file of the current directory at this moment.
std::string onDisk(const char* name) {
  // Reads through a stream of its own, past the buffers of Files, so it shows only what has been
  // handed to the system. A file that cannot be opened gives an empty string.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the files held at each step of the body below.
std::vector<std::string> seen;

TEST(TextFiles, OutputLinesWaitForABlockOrAPendingWriteAppendedLinesDoNot) {
  ScratchDir dir;
  dir.write("A.ARM", "old\r\n");
  seen.clear();
  EXPECT_EQ(0, run(+[](Files& files) {
                 files.openFile("R.DAT", FileMode::Output, 4);
                 files.openFile("A.ARM", FileMode::Append, 3);
                 files.writeList(4, {std::int16_t{1}});
                 files.writeList(3, {std::int16_t{2}});
                 seen.push_back(onDisk("R.DAT") + "|" + onDisk("A.ARM"));
                 files.writeTemplate(4, "###", {3.0}, Ending::Stay);
                 files.writePending();
                 // The unfinished line stays behind until it is ended or closed.
                 seen.push_back(onDisk("R.DAT"));
                 // A full block goes out by itself, and only in whole lines.
                 for (int i = 0; i < 30000; ++i) files.writeList(4, {std::int16_t{7}});
                 seen.push_back(onDisk("R.DAT"));
                 files.closeAll();
               }).status);
  ASSERT_EQ(3u, seen.size());
  // R.DAT is still empty in front of the bar, as its line waits in memory, while the appended 2 is
  // already in A.ARM.
  EXPECT_EQ("|old\r\n2\r\n", seen[0]);
  EXPECT_EQ("1\r\n", seen[1]);
  // The loop makes about 90000 bytes, more than a block, so a large part is on disk before any
  // close.
  EXPECT_GT(seen[2].size(), 60000u);
  // The "  3" kept back by writePending is joined by the first 7 and its line end, which gives "
  // 37".
  EXPECT_EQ("1\r\n  37\r\n7\r\n", seen[2].substr(0, 12));
  EXPECT_TRUE(seen[2].ends_with("7\r\n"));
  const std::string whole = dir.read("R.DAT");
  // Three bytes for the 1, six for "  37" with its line end and three for each of the other 29999
  // lines make 90006, so nothing was lost or written twice between the blocks.
  EXPECT_EQ(3 + 6 + 29999 * 3u, whole.size());
  EXPECT_TRUE(whole.ends_with("7\r\n7\r\n"));
}

// An output file is written over, not emptied first: what is left of the old
// content is cut off as soon as the new lines are in, and at the close.
TEST(TextFiles, OutputFileEndsWhereItsNewContentEnds) {
  // Longer than any new content below, so a missing cut would leave a tail of this letter.
  const std::string old(5000, 'o');
  struct Case {
    const char* what;
    void (*body)(Files&);
    std::string expected;
  };
  const Case cases[] = {
      {"two lines",
       +[](Files& files) {
         files.openFile("R.DAT", FileMode::Output, 4);
         files.writeList(4, {std::int16_t{1}});
         files.writeList(4, {std::int16_t{2}});
         files.writePending();
         // Taken before the close: the file must already have shrunk from 5000 bytes to the 6 of
         // the two lines. The other bodies record nothing, which leaves the loop over seen without
         // work for them.
         seen.push_back(onDisk("R.DAT"));
         files.closeAll();
       },
       "1\r\n2\r\n"},
      {"nothing written",
       +[](Files& files) {
         files.openFile("R.DAT", FileMode::Output, 4);
         files.closeAll();
       },
       ""},
      {"a line left unfinished",
       +[](Files& files) {
         files.openFile("R.DAT", FileMode::Output, 4);
         files.writeTemplate(4, "###", {7.0}, Ending::Stay);
         files.closeAll();
       },
       "  7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("R.DAT", old);
    seen.clear();
    EXPECT_EQ(0, run(c.body).status);
    EXPECT_EQ(c.expected, dir.read("R.DAT"));
    // Cut already when the lines were handed over, not only at the close.
    for (const std::string& shown : seen) EXPECT_EQ(c.expected, shown);
  }
}

TEST(TextFiles, AppendedLinesStartOnALineOfTheirOwnBeforeAnyEndByte) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"complete lines", "old\r\n", "old\r\n1\r\n"},
      {"no final line end", "old", "old\r\n1\r\n"},
      {"end byte after the last line", "old\r\n\x1a", "old\r\n1\r\n"},
      {"end bytes after a line without its end", "old\x1a\x1a", "old\r\n1\r\n"},
      {"an end byte alone", "\x1a", "1\r\n"},
      // The file's own line end goes on: line feeds alone, or CR LF when the
      // file holds any carriage return, as the reader takes it.
      {"line feed line ends", "old\n", "old\n1\n"},
      {"line feeds without a final one", "a\nold", "a\nold\n1\n"},
      {"line feeds after a CR LF line", "a\r\nold\n", "a\r\nold\n1\r\n"},
      {"line feeds before the only carriage return, after the first 64 KiB",
       "a\n" + std::string(70000, ' ') + "old\r\n",
       "a\n" + std::string(70000, ' ') + "old\r\n1\r\n"},
      {"empty file", "", "1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("A.ARM", c.before);
    EXPECT_EQ(0, run(+[](Files& files) {
                   files.openFile("A.ARM", FileMode::Append, 3);
                   files.writeList(3, {std::int16_t{1}});
                   files.closeAll();
                 }).status);
    EXPECT_EQ(c.after, dir.read("A.ARM"));
  }
}

TEST(TextFiles, IsPlainFileName) {
  EXPECT_TRUE(isPlainFileName("SPIN.ARM"));
  EXPECT_TRUE(isPlainFileName("FMC.DAT"));
  EXPECT_TRUE(isPlainFileName("V6C9.DAT"));
  EXPECT_TRUE(isPlainFileName("fmc.arm"));
  // An extension is optional, and lower case is taken as well as upper.
  EXPECT_TRUE(isPlainFileName("X"));
  EXPECT_TRUE(isPlainFileName("A-B_C.DAT"));
  EXPECT_TRUE(isPlainFileName("!#$%&'()-@^_`{}~.ARM"));
  EXPECT_FALSE(isPlainFileName(""));
  EXPECT_FALSE(isPlainFileName(".ARM"));
  EXPECT_FALSE(isPlainFileName("."));
  EXPECT_FALSE(isPlainFileName(".."));
  EXPECT_FALSE(isPlainFileName("../FMC.ARM"));
  EXPECT_FALSE(isPlainFileName("A/B.ARM"));
  EXPECT_FALSE(isPlainFileName("/etc/passwd"));
  EXPECT_FALSE(isPlainFileName("A\\B.ARM"));
  EXPECT_FALSE(isPlainFileName("A B.ARM"));
  // A blank is refused anywhere in the name, also just before the point.
  EXPECT_FALSE(isPlainFileName("FMC .ARM"));
  EXPECT_FALSE(isPlainFileName("A\tB"));
  // The literal is split because B is a hex digit: written together, \x01B would be the single
  // character 0x1B.
  EXPECT_FALSE(
      isPlainFileName("A\x01"
                      "B"));
  // The length is given because a plain literal would end at the zero byte and leave the valid
  // name "A".
  EXPECT_FALSE(isPlainFileName(std::string("A\0B", 3)));
  EXPECT_FALSE(isPlainFileName("A*.ARM"));
  EXPECT_FALSE(isPlainFileName("A?.ARM"));
  EXPECT_FALSE(isPlainFileName("A:B"));
  // These two bytes are a letter with an umlaut in UTF-8. Only the unaccented letters A to Z
  // count, whatever the locale says.
  EXPECT_FALSE(
      isPlainFileName("\xc3\x84"
                      "B.ARM"));
}

}  // namespace
}  // namespace common
