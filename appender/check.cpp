/*
 * Reads SPIN.ARM and the stock files of the current directory and gathers the problems of each.
 * checkDirectory() reads the market file first: readDataFile() boils a file down to counts and
 * record dates, and checkStockFile() compares a stock's with the market's. checkItself() judges a
 * file alone and so still serves when the market file cannot be read. notStockFiles() adds names
 * that lead to no regular file, and all are sorted behind SPIN.ARM. checkCommand() puts the
 * directory lock and a recovery around this; both must come before the first read.
 */
#include "appender/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "appender/file_set.h"
#include "appender/price_csv.h"
#include "common/ascii.h"
#include "common/console.h"
#include "common/numbers.h"
#include "common/stock_files.h"
#include "common/textfiles.h"

namespace appender {
namespace {

// Reading stops at the first of these bytes; what follows it is neither counted nor judged.
constexpr char kEndOfFileByte = '\x1a';
// Message and marker in one: checkDirectory() compares with it to give the market file a fuller
// text.
constexpr std::string_view kCannotBeRead = "cannot be read";

// A data file taken apart as a run reads it, with what stands out on the way.
struct DataFile {
  bool readable = false;
  std::string unreadable;  // why, when it is not readable
  // Counted over all lines, since records are cut from the run of fields and not from lines.
  std::size_t fields = 0;
  std::vector<double> dates;  // the first field of each whole record
  int records = 0;
  std::string firstBadLayout;
  int badLayoutLines = 0;
  std::string firstNotNumber;
  int notNumbers = 0;
  int firstCrLf = 0;  // the first line ended by CR LF, and by a line feed alone
  int firstLineFeed = 0;
};

// What a file that is not a regular one is, for its line.
std::string_view kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// The scan has to end where the text does: in '12x' it ends before the x, so the field is refused.
// A number out of range is refused as well.
bool isNumberField(std::string_view text) {
  if (text.empty()) return false;
  const common::NumberScan scan = common::scanNumber(text, common::NumberType::Double);
  return scan.found && scan.end == text.size() && !scan.outOfRange;
}

// Does not ask whether a number was found: readDataFile() calls it on whatever field starts a
// record. An empty field counts as 0.
double valueOf(std::string_view text) {
  return std::get<double>(common::scanNumber(text, common::NumberType::Double).value);
}

}  // namespace

// The views point into `line` and last no longer than its bytes. Commas keep empty fields and
// blanks do not: '1,,2' gives three fields, '1  2' two.
std::vector<std::string_view> lineFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  for (;;) {
    skipBlanks();
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != ',') ++i;
    fields.push_back(line.substr(start, i - start));
    skipBlanks();
    // A comma promises another field, so the loop goes round even at the end of the line: '1,'
    // gives '1' and an empty field, while '1 ' stops at one.
    if (i < line.size() && line[i] == ',') {
      ++i;
      continue;
    }
    if (i == line.size()) break;
  }
  return fields;
}

namespace {

// The bytes of a regular file, read without waiting on anything else: empty
// with the reason in `unreadable` when it cannot be read.
std::string fileBytes(const std::string& name, DataFile& file) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of hanging;
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.unreadable = kCannotBeRead;
    return {};
  }
  struct stat info {};
  std::string bytes;
  // Asks the open descriptor, not the name, so the kind belongs to the very file that is then
  // read.
  if (::fstat(fd, &info) != 0) {
    file.unreadable = kCannotBeRead;
  } else if (!S_ISREG(info.st_mode)) {
    file.unreadable = std::string(kindOf(info.st_mode)) + ", not a data file";
  } else {
    char block[64 * 1024];
    ssize_t n = 0;
    // A read broken off by a signal gives -1 with EINTR and is tried again. After the loop n is 0
    // at the end of the file and negative only for another error.
    while ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) bytes.append(block, static_cast<std::size_t>(n));
    }
    if (n < 0) file.unreadable = kCannotBeRead;
  }
  ::close(fd);
  file.readable = file.unreadable.empty();
  return bytes;
}

DataFile readDataFile(const std::string& name, int fieldsPerRecord, std::string_view layout) {
  DataFile file;
  const std::string bytes = fileBytes(name, file);
  if (!file.readable) return file;
  std::string_view text = bytes;
  if (const std::size_t end = text.find(kEndOfFileByte); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A text that ends in a line feed leaves nothing here, so no empty last line is counted.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // A last line without a line feed has no line end to classify and cannot make the ends mixed.
    if (end != std::string_view::npos) {
      int& first = !line.empty() && line.back() == '\r' ? file.firstCrLf : file.firstLineFeed;
      if (first == 0) first = lineNumber;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = lineFields(line);
    const bool empty = fields.size() == 1 && fields[0].empty();
    if (static_cast<int>(fields.size()) != fieldsPerRecord && file.badLayoutLines++ == 0) {
      file.firstBadLayout =
          "line " + std::to_string(lineNumber) +
          (empty ? " is empty" : " has " + std::to_string(fields.size()) + " fields") + ", " +
          std::string(layout);
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Records are counted off in fields across line ends. With six to a record, fields 0, 6 and
      // 12 are taken as dates, so an empty third line starts the third record and dates it 0.
      if (file.fields++ % static_cast<std::size_t>(fieldsPerRecord) == 0) {
        file.dates.push_back(valueOf(fields[f]));
      }
      // An empty line is already reported for its layout and not again as a bad number.
      if (empty || isNumberField(fields[f])) continue;
      if (file.notNumbers++ == 0) {
        file.firstNotNumber = "line " + std::to_string(lineNumber) + " field " +
                              std::to_string(f + 1) + " '" + shownText(fields[f]) +
                              "' is not a number";
      }
    }
  }
  file.records = static_cast<int>(file.fields / static_cast<std::size_t>(fieldsPerRecord));
  // Drops the date of an incomplete last record: 25 fields by six give 4 records, but field 24 has
  // added a fifth date.
  file.dates.resize(static_cast<std::size_t>(file.records));
  return file;
}

std::string plural(int count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// The problems that a file has on its own, whatever the other files hold.
void checkItself(const DataFile& file, int fieldsPerRecord, std::vector<std::string>& problems) {
  if (file.badLayoutLines > 0) {
    problems.push_back(
        file.firstBadLayout +
        (file.badLayoutLines > 1 ? " (" + plural(file.badLayoutLines, "such line") + ")" : ""));
  }
  if (file.notNumbers > 0) {
    problems.push_back(
        file.firstNotNumber +
        (file.notNumbers > 1 ? " (" + plural(file.notNumbers, "such field") + ")" : ""));
  }
  if (file.fields % static_cast<std::size_t>(fieldsPerRecord) != 0) {
    problems.push_back(plural(static_cast<int>(file.fields), "field") + ", not whole records of " +
                       std::to_string(fieldsPerRecord));
  }
  // Either kind alone is accepted; only a file that has both is reported.
  if (file.firstCrLf > 0 && file.firstLineFeed > 0) {
    problems.push_back("mixed line ends: line " + std::to_string(file.firstCrLf) +
                       " ends in CR LF, line " + std::to_string(file.firstLineFeed) +
                       " in a line feed alone, which a run then does not take as a line end");
  }
  if (file.records > common::kMaxRunDays) {
    problems.push_back(common::beyondRunText(file.records));
  }
}

std::string dateText(double date) { return common::listForm(date); }

FileCheck checkStockFile(const std::string& name, const DataFile* market) {
  FileCheck check{name, {}};
  const DataFile stock = readDataFile(name, common::kStockFields, "a stock line has 6");
  if (!stock.readable) {
    check.problems.push_back(stock.unreadable);
    return check;
  }
  const std::string ticker = common::tickerOf(name);
  if (common::upperCase(ticker) != ticker) {
    check.problems.emplace_back("a run types its ticker in capitals and so never opens this file");
  }
  checkItself(stock, common::kStockFields, check.problems);
  if (market == nullptr) return check;
  if (stock.records != market->records) {
    check.problems.push_back(plural(stock.records, "record") + ", SPIN.ARM " +
                             std::to_string(market->records));
  }
  // The counts may differ, so only records that both files have are compared.
  const int shared = std::min(stock.records, market->records);
  for (int r = 0; r < shared; ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (stock.dates[at] != market->dates[at]) {
      check.problems.push_back("record " + std::to_string(r + 1) + " is dated " +
                               dateText(stock.dates[at]) + ", SPIN.ARM " +
                               dateText(market->dates[at]));
      // One missing day shifts the records after it, so only the first difference is told.
      break;
    }
  }
  return check;
}

// The names of stock files that lead to no regular file: a symbolic link
// that leads nowhere or in a loop, a FIFO, a socket, a device. A directory
// is no file at all and is passed over.
std::vector<FileCheck> notStockFiles() {
  std::vector<FileCheck> checks;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == common::kMarketFileName || !name.ends_with(common::kStockFileExtension) ||
        name.size() == common::kStockFileExtension.size() || !common::isPlainFileName(name)) {
      continue;
    }
    struct stat info {};
    std::string problem;
    // stat() follows links, so a link to a regular file gives no problem here.
    if (::stat(name.c_str(), &info) != 0) {
      problem = errno == ELOOP ? "a symbolic link in a loop, not a stock file"
                               : "a symbolic link that leads nowhere, not a stock file";
    } else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      problem = std::string(kindOf(info.st_mode)) + ", not a stock file";
    }
    if (!problem.empty()) checks.push_back({name, {problem}});
  }
  return checks;
}

}  // namespace

std::string FileCheck::line() const {
  std::string text = file + ": ";
  if (ok()) return text + "ok";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) text += "; ";
    text += problems[i];
  }
  return text;
}

std::vector<FileCheck> checkDirectory() {
  std::vector<FileCheck> checks;
  const std::string marketName(common::kMarketFileName);
  const DataFile market = readDataFile(marketName, common::kMarketFields, "a market line has 3");
  // The reference holds only until the next push_back, which may move the elements, so it must not
  // be used once the stock files are being added.
  FileCheck& marketCheck = checks.emplace_back(FileCheck{marketName, {}});
  if (!market.readable) {
    marketCheck.problems.push_back(market.unreadable == kCannotBeRead
                                       ? "File not found or cannot be read"
                                       : market.unreadable);
  } else {
    checkItself(market, common::kMarketFields, marketCheck.problems);
  }
  for (const std::string& name : common::stockFileNames()) {
    checks.push_back(checkStockFile(name, market.readable ? &market : nullptr));
  }
  std::vector<FileCheck> others = notStockFiles();
  checks.insert(checks.end(), others.begin(), others.end());
  // Starts one past the beginning to keep SPIN.ARM first; the rest go by byte value, capitals
  // before small letters.
  std::sort(checks.begin() + 1, checks.end(),
            [](const FileCheck& a, const FileCheck& b) { return a.file < b.file; });
  return checks;
}

int checkCommand() {
  const DirectoryLock lock;
  if (!lock.held()) {
    std::fprintf(stderr, "dorvane: %s\n", std::string(kDirectoryBusy).c_str());
    return 1;
  }
  // A replacement that a kill interrupted is made whole first, so that the
  // check sees one set.
  const Recovery recovery = recoverFileSet();
  for (const std::string& note : recovery.notes) std::printf("%s\n", note.c_str());
  for (const std::string& error : recovery.errors) {
    std::fprintf(stderr, "dorvane: %s\n", shownText(error, error.size()).c_str());
  }
  // A failed recovery fails the command even when each file is ok.
  bool allOk = recovery.errors.empty();
  for (const FileCheck& check : checkDirectory()) {
    std::printf("%s\n", check.line().c_str());
    allOk = allOk && check.ok();
  }
  // Flushes whatever allOk says: standard output may be buffered, and a failed write may show only
  // here.
  return std::fflush(stdout) == 0 && allOk ? 0 : 1;
}

}  // namespace appender
