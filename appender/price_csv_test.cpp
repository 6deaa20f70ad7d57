/*
 * Pins down the behaviour of the price CSV reader through its public functions, from single dates
 * and fields up to whole files on disk. Most tests hand a literal text to parsePriceText and
 * compare the rows, the fault or the bad rows that come back; the last two go through
 * readPriceFile, where the kind of file and reading in pieces matter. A fault concerns the file as
 * a whole, while a bad row leaves its neighbours usable, and the tests check both sides of that
 * split. Message texts are compared in full, so a change of wording in the reader must be made
 * here too.
 */
#include "appender/price_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace appender {
namespace {

TEST(PriceCsv, DatesInBothFormsAndOnlyRealDays) {
  struct Case {
    std::string text;
    std::optional<int> date;
  };
  // Length alone does not decide: "2024-1-5" and "+2024105" have eight characters, as YYYYMMDD
  // does, yet both must be refused. 2024-02-29 passes and 2023-02-29 fails because only 2024 is a
  // leap year.
  const Case cases[] = {
      {"2024-01-05", 20240105},     {"20240105", 20240105},       {"1994-07-14", 19940714},
      {"2024-02-29", 20240229},     {"2023-02-29", std::nullopt}, {"2024-13-01", std::nullopt},
      {"2024-04-31", std::nullopt}, {"2024-00-10", std::nullopt}, {"24-01-05", std::nullopt},
      {"2024/01/05", std::nullopt}, {"2024-1-5", std::nullopt},   {"", std::nullopt},
      {"2024-01-0x", std::nullopt}, {"2024010", std::nullopt},    {"+2024105", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.date, parseDate(c.text)) << c.text;
  EXPECT_EQ("1994-07-14", dateText(19940714));
  EXPECT_EQ("2024-01-05", dateText(20240105));
}

TEST(PriceCsv, FieldsSplitAtCommasOutsideQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  };
  // Empty fields must survive, since a column is found by its position: "a,,b" gives three fields,
  // "a," two, and an empty line still one empty field rather than none.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {" a , b ", {"a", "b"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"\"", {""}},
      {" \"1,234\" ,5", {"1,234", "5"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fields, csvFields(c.line)) << c.line;
}

TEST(PriceCsv, HeaderInAnyOrderAndCaseRowsInEitherOrder) {
  // The text starts with a UTF-8 byte order mark, which must not become part of the first column's
  // name, or Volume would count as missing. The escape \xBF ends there only because "v" is no hex
  // digit; a name starting with a to f would need a split literal.
  const std::string text =
      "\xEF\xBB\xBFvolume,\"Adj Close\",LOW,High,open,close,DATE\r\n"
      "100,1.5,1,3,2,2.5,2024-01-03\r\n"
      "\r\n"
      "\"1,200\",4,2,5,3,4.5,20240102\r\n";
  const PriceFile file = parsePriceText("t.csv", text, PriceColumns::Stock);
  EXPECT_EQ("", file.fault);
  EXPECT_TRUE(file.badRows.empty());
  ASSERT_EQ(2u, file.rows.size());
  const PriceRow& first = file.rows[0];
  EXPECT_EQ(20240102, first.date);
  // The blank line is skipped but still counted: header 1, first row 2, blank 3, this row 4.
  // Sorting by date moves the row to the front and leaves its line number as it was.
  EXPECT_EQ(4, first.line);
  EXPECT_EQ(3, first.open);
  EXPECT_EQ(5, first.high);
  EXPECT_EQ(2, first.low);
  EXPECT_EQ(4.5, first.close);
  EXPECT_EQ(1200, first.volume);
  EXPECT_EQ(std::optional<double>(4), first.adjClose);
  EXPECT_EQ(20240103, file.rows[1].date);
  EXPECT_EQ(2, file.rows[1].line);
}

TEST(PriceCsv, MarketFilesNeedOnlyDateAndClose) {
  // Index files often have no volume, or a "null" in columns that are not used.
  const PriceFile file = parsePriceText(
      "i.csv", "Date,Open,Close,Volume\n2024-01-02,null,4742.83,null\n2024-01-03,,4704.81,\n",
      PriceColumns::CloseOnly);
  EXPECT_EQ("", file.fault);
  EXPECT_TRUE(file.badRows.empty());
  ASSERT_EQ(2u, file.rows.size());
  EXPECT_EQ(4742.83, file.rows[0].close);
  // Without an Adj Close column in the header the value stays unset, which is different from a
  // price of 0.
  EXPECT_FALSE(file.rows[0].adjClose.has_value());
}

TEST(PriceCsv, FileFaults) {
  struct Case {
    std::string text;
    PriceColumns columns;
    std::string fault;
  };
  const Case cases[] = {
      {"", PriceColumns::CloseOnly, "f.csv: no header line naming the columns"},
      {"\r\n\r\n", PriceColumns::CloseOnly, "f.csv: no header line naming the columns"},
      {"Date,Price\n", PriceColumns::CloseOnly, "f.csv line 1: no column Close in the header line"},
      {"\nClose,Open\n", PriceColumns::CloseOnly,
       "f.csv line 2: no column Date in the header line"},
      {"Date,Open,High,Low,Close\n", PriceColumns::Stock,
       "f.csv line 1: no column Volume in the header line"},
      {"Date;Open;High;Low;Close;Volume\n2024-01-02;10,5;11;9;10;100\n", PriceColumns::Stock,
       "f.csv line 1: the fields are separated by semicolons, not by commas; save the file as "
       "CSV with commas"},
      {"Date\tClose\n", PriceColumns::CloseOnly,
       "f.csv line 1: the fields are separated by tabs, not by commas; save the file as CSV with "
       "commas"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fault, parsePriceText("f.csv", c.text, c.columns).fault) << c.text;
  }
}

TEST(PriceCsv, RowsThatCannotBeReadAreNamedWithTheirLine) {
  struct Case {
    std::string row;
    std::string problem;
  };
  // Each row breaks one rule or more and is reported with a single problem: the five-field row
  // lacks both Volume and Adj Close, and only Volume is named. The "x", 200 blanks and "y" make
  // 202 characters, under the limit of 255, so that field fails as a number and not for its
  // length.
  const Case cases[] = {
      {"2024-01-02,2,3,1,2.5", "missing field Volume"},
      {"2024-01-02,,3,1,2.5,100,2.5", "missing field Open"},
      {"2024-01-02,2,3,1,2.5,100", "missing field Adj Close"},
      {"2024-01-02,2,3,1,null,100,2.5", "Close 'null' is not a number"},
      {"2024-01-02,2,3,1,nan,100,2.5", "Close 'nan' is not a number"},
      {"2024-01-02,2,3,1,inf,100,2.5", "Close 'inf' is not a number"},
      {"2024-01-02,2,3,1,2.5x,100,2.5", "Close '2.5x' is not a number"},
      {"01/02/2024,2,3,1,2.5,100,2.5", "date '01/02/2024' is not YYYY-MM-DD or YYYYMMDD"},
      {"2024-01-02,0,3,1,2.5,100,2.5", "Open 0 is not a positive price"},
      {"2024-01-02,2,3,-1,2.5,100,2.5", "Low -1 is not a positive price"},
      {"2024-01-02,2,3,1,2.5,100,-2", "Adj Close -2 is not a positive price"},
      {"2024-01-02,2,1,3,2.5,100,2.5", "High 1 is below Low 3"},
      {"2024-01-02,2,3,1,2.5,-100,2.5", "Volume -100 is below 0"},
      {"2024-01-01,2,3,1,2.5,100,2.5", "the date 2024-01-01 stands on line 2 already"},
      {"2024-01-02,2,3,1,3.5,100,2.5", "Close 3.5 is above High 3"},
      {"2024-01-02,2,3,1,0.5,100,2.5", "Close 0.5 is below Low 1"},
      {"2024-01-02,2,3,1,2.5,1,234,2.5",
       "8 fields where the header has 7 (a number with commas must stand in double quotes)"},
      {"2024-01-02,2,3,1,\"4000,5\",100,2.5", "Close '4000,5' is not a number"},
      {"2024-01-02,2,3,1,2.5,\"10,5\",2.5", "Volume '10,5' is not a number"},
      {"2024-01-02,2,3,1,2.5,\"1,2345\",2.5", "Volume '1,2345' is not a number"},
      {"2024-01-02,2,3,1,2.5,\"1234,567\",2.5", "Volume '1234,567' is not a number"},
      {"2024-01-02,2,3,1,2.5,\"1,234.5,6\",2.5", "Volume '1,234.5,6' is not a number"},
      {"2024-01-02,2,3,1,2.5,\",100\",2.5", "Volume ',100' is not a number"},
      // What a hostile file holds reaches no terminal: control bytes shown as
      // "?", a long field cut short.
      {"2024-01-02,2,3,1,\x1b]0;owned\x07\x1b[2J,100,2.5",
       "Close '?]0;owned??[2J' is not a number"},
      {"2024-01-02,2,3,1," + std::string(300, '7') + ",100,2.5",
       "Close '" + std::string(40, '7') + "...' is longer than 255 characters"},
      {"2024-01-02,2,3,1,x" + std::string(200, ' ') + "y,100,2.5",
       "Close 'x" + std::string(39, ' ') + "...' is not a number"},
      {"2024-01-02,2,3,1,2.5,100,2.5," + std::string(5000, 'x'), "longer than 4096 characters"},
  };
  for (const Case& c : cases) {
    const PriceFile file = parsePriceText(
        "s.csv",
        "Date,Open,High,Low,Close,Volume,Adj Close\n2024-01-01,2,3,1,2.5,100,2.5\n" + c.row,
        PriceColumns::Stock);
    EXPECT_EQ("", file.fault);
    ASSERT_EQ(1u, file.badRows.size()) << c.row;
    EXPECT_EQ(3, file.badRows[0].line) << c.row;
    EXPECT_EQ(c.problem, file.badRows[0].problem) << c.row;
    EXPECT_EQ(1u, file.rows.size()) << c.row;
  }
}

TEST(PriceCsv, NumbersGroupTheirThousandsWithCommasInQuotes) {
  const PriceFile file = parsePriceText("i.csv",
                                        "Date,Close\n2024-01-02,\"4,012.50\"\n"
                                        "2024-01-03,\"1,234,567\"\n2024-01-04,\"+1,000\"\n",
                                        PriceColumns::CloseOnly);
  EXPECT_TRUE(file.badRows.empty());
  ASSERT_EQ(3u, file.rows.size());
  EXPECT_EQ(4012.5, file.rows[0].close);
  EXPECT_EQ(1234567, file.rows[1].close);
  EXPECT_EQ(1000, file.rows[2].close);
}

TEST(PriceCsv, ALongLineIsABadRowAndALongHeaderAFault) {
  // One character over the limit, 4097, is the smallest length that must be refused.
  const std::string longLine(kMaxCsvLine + 1, '1');
  const PriceFile rows = parsePriceText("i.csv", "Date,Close\n" + longLine + "\n2024-01-02,5\n",
                                        PriceColumns::CloseOnly);
  ASSERT_EQ(1u, rows.badRows.size());
  EXPECT_EQ(2, rows.badRows[0].line);
  EXPECT_EQ(1u, rows.rows.size());
  EXPECT_EQ("i.csv line 1: longer than 4096 characters",
            parsePriceText("i.csv", longLine + "\n2024-01-02,5\n", PriceColumns::CloseOnly).fault);
  // A line of exactly the most is read.
  const std::string padded = "2024-01-02," + std::string(kMaxCsvLine - 12, ' ') + "5";
  // "2024-01-02," is 11 characters and the final "5" one more, so 4096 - 12 = 4084 blanks fill the
  // line to the limit. The CR LF added below must not count towards it.
  ASSERT_EQ(kMaxCsvLine, padded.size());
  EXPECT_EQ(1u, parsePriceText("i.csv", "Date,Close\r\n" + padded + "\r\n", PriceColumns::CloseOnly)
                    .rows.size());
}

TEST(PriceCsv, OnlyRegularFilesAreReadAndNoneWaits) {
  testing_support::ScratchDir dir;
  // Nothing opens the FIFO for writing, so a reader that opened it in the ordinary blocking way
  // would hang the test instead of failing it.
  ASSERT_EQ(0, ::mkfifo("fifo.csv", 0600));
  std::filesystem::create_directory("dir.csv");
  const std::string notRegular = ": not a regular file (a FIFO, socket or device), so not read";
  struct Case {
    std::string path;
    std::string fault;
  };
  // /dev/zero has no end, so it has to be refused by its type before reading starts.
  const Case cases[] = {
      {"/nonexistent/x.csv", "/nonexistent/x.csv: cannot be read (No such file or directory)"},
      {"dir.csv", "dir.csv: a directory, not a CSV file"},
      {"fifo.csv", "fifo.csv" + notRegular},
      {"/dev/zero", "/dev/zero" + notRegular},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fault, readPriceFile(c.path, PriceColumns::Stock).fault);
  }
}

TEST(PriceCsv, AFileIsReadInBlocksLineByLine) {
  // Lines that cross the blocks of the reader, one too long among them.
  testing_support::ScratchDir dir;
  std::string text = "Date,Close\r\n";
  std::vector<double> closes;
  for (int day = 0; day < 336; ++day) {
    // Twelve months of 28 days each keep every date real and the rows in rising order. Day 100
    // gives 100 / 28 = 3 and 100 % 28 = 16, so 20000101 + 300 + 16 = 20000417.
    const int date = 20000101 + (day / 28) * 100 + day % 28;
    if (date / 100 % 100 > 12) break;
    // Halves are exact in binary, so the closes can be compared for equality below.
    closes.push_back(day + 0.5);
    text += std::to_string(date) + "," + std::to_string(day) + ".5\r\n";
    // The rows after this line must still be read, so the reader has to discard its rest up to the
    // line end without taking any piece of it for a row.
    if (day == 100) text += std::string(70000, 'x') + "\r\n";
  }
  dir.write("big.csv", text);
  const PriceFile file = readPriceFile("big.csv", PriceColumns::CloseOnly);
  EXPECT_EQ("", file.fault);
  ASSERT_EQ(1u, file.badRows.size());
  EXPECT_EQ("longer than 4096 characters", file.badRows[0].problem);
  ASSERT_EQ(closes.size(), file.rows.size());
  for (std::size_t i = 0; i < closes.size(); ++i) EXPECT_EQ(closes[i], file.rows[i].close) << i;
  // The same text parsed from memory must give as many rows as the file did.
  EXPECT_EQ(parsePriceText("big.csv", text, PriceColumns::CloseOnly).rows.size(), closes.size());
}

}  // namespace
}  // namespace appender
