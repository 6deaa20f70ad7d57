#pragma once

#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ending.h"
#include "common/numbers.h"

namespace common {

enum class FileMode { Input, Output, Append };

inline constexpr int kMaxChannel = 15;
// The byte that ends a text file before its physical end (Ctrl-Z).
inline constexpr char kEndOfFileByte = '\x1a';

// A field of a data file longer than this is refused, as a typed line is cut
// at kMaxInputLine: no file can make the reader hold more.
inline constexpr std::size_t kMaxField = 255;

// The sequential files of one program, on channels 1..kMaxChannel. Every
// failure below stops the program through stopWithNotice with the matching
// message: "File not found", "Input past end of file", "Bad file name",
// "Path/File access error" or "Disk full". An interrupt (Ctrl-C, SIGTERM,
// SIGHUP) that arrives while a file is read or written ends the program there.
class Files {
 public:
  Files() = default;
  // Whatever ends the program, finished records reach their files.
  ~Files() { closeAllQuietly(); }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens a file of the current directory on a channel. A name that is not a
  // plain file name of this directory is a "Bad file name". Only regular files
  // and character devices (a link to /dev/null) are opened; a FIFO, socket or
  // block device is a "Path/File access error", and no open waits. An input
  // file without any carriage return in it has its lines ended by line feeds.
  // Append mode drops a 0x1A end byte at the end of the file, which would hide
  // what is appended, starts a new line when the last one has no line end, and
  // ends lines as the file does: by a line feed alone when it holds line feeds
  // and no carriage return.
  // Output mode writes over the file's old content and cuts off what is left
  // of it as soon as the first lines are handed over (and at the close), so the
  // file then holds exactly what was written; until then it keeps what it had.
  void openFile(std::string_view name, FileMode mode, int channel);
  // The next numeric field of an input channel. A field that is not a number
  // as a whole, is longer than kMaxField, or whose value does not fit `range`
  // (Single: a value that a single-precision variable will hold) stops the
  // program with a notice that names the file, the record (when it is not 0)
  // and the field: "FMC.ARM record 453: '%1000.000' is not a number". An
  // empty field is 0.
  double readNumber(int channel, int record = 0, NumberType range = NumberType::Double);
  // The next ranges.size() fields, each as readNumber reads it with its range, into `values`:
  // a record at once.
  void readNumbers(int channel, int record, std::span<const NumberType> ranges,
                   std::span<double> values) {
    // A run reads two records a day, mostly from fields kept from a count, none of them too
    // large for a single: those are copied here.
    if (channel >= 1 && channel <= kMaxChannel) {
      Channel& c = channels_[static_cast<std::size_t>(channel)];
      if (c.open() && c.mode == FileMode::Input && c.keptTooLarge.empty() &&
          c.nextKept + ranges.size() <= c.keptFields.size()) {
        std::copy_n(c.keptFields.begin() + static_cast<std::ptrdiff_t>(c.nextKept), ranges.size(),
                    values.begin());
        c.nextKept += ranges.size();
        return;
      }
    }
    readNumbersOfWindow(channel, record, ranges, values);
  }
  // True when nothing is left to read on the channel, or the next byte is 0x1A. A run asks it
  // several times a day, so fields kept from a count, or a next byte in the window, answer it
  // here.
  bool atEnd(int channel) {
    if (channel >= 1 && channel <= kMaxChannel) {
      const Channel& c = channels_[static_cast<std::size_t>(channel)];
      if (c.open() && c.mode == FileMode::Input &&
          (c.nextKept < c.keptFields.size() ||
           (c.position < c.buffer.size() && c.buffer[c.position] != kEndOfFileByte))) {
        return false;
      }
    }
    return atEndOfWindow(channel);
  }
  // The records of `fieldsPerRecord` numbers on an input channel just opened, counted
  // up to `atMost` (a file with more gives atMost without being read further),
  // each field read as readNumber reads it; nullopt when a field is not a number
  // or the last record is not whole. The fields counted are kept: the reads that
  // follow take them, with the checks and notices of readNumber, without
  // reading them again, so a file is read once to be counted and run.
  std::optional<int> countRecords(int channel, int fieldsPerRecord, int atMost);

  // The fields of a file that a count read to its end, and which file it was as it stood then;
  // the channels that take them share them.
  struct CountedFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    std::shared_ptr<const std::vector<double>> fields;
    std::vector<std::pair<std::size_t, std::string>> tooLarge;  // as Channel::keptTooLarge
  };
  // What countRecords kept of an input channel, when the count read the whole file and none of
  // it has been taken yet; nullopt otherwise.
  std::optional<CountedFile> countedFile(int channel);
  // Opens an input file as openFile does, and when it is the file of `counted`, not changed since
  // (device, inode, size, times of its last change), takes its fields instead of reading it: its
  // reads then take them as readNumber would have read them, and its end follows them. True when
  // it did.
  bool openCounted(std::string_view name, int channel, const CountedFile& counted);
  // One line in the list form: values separated by commas, then CR LF. A line
  // that cannot be written whole is cut off again, so the file ends in its last
  // complete line; a value that is not finite stops with "Overflow" and
  // nothing of its line is written.
  void writeList(int channel, std::initializer_list<Number> values);
  // writeList of a result file's line: the day, the date and four singles.
  void writeDayLine(int channel, std::int16_t day, double date, std::span<const float, 4> singles);
  // The template form of the values; with Ending::Line the line is ended (CR LF).
  void writeTemplate(int channel, std::string_view templ, std::initializer_list<Number> values,
                     Ending ending);
  // A write or close that fails stops with a notice whose failedWrite names
  // the file and its last whole line.
  //
  // Hands the finished lines of every output channel to the system. Lines
  // written in Output mode wait in memory until a block is full, this call or
  // the close, so that a run costs a few writes instead of one per line;
  // Append mode, which adds to a file the user keeps, writes each line at once.
  void writePending();
  // Writes out what is pending and closes every channel.
  void closeAll();
  // Closes every channel without reporting errors (on the way out of a stop
  // that has already been reported).
  void closeAllQuietly();

  // One open file: its descriptor, mode and buffer.
  struct Channel {
    int fd = -1;
    // Input opened on the fields of a count of the file, unchanged since, which are all there
    // is to read: no descriptor is needed.
    bool onCount = false;
    bool open() const { return fd >= 0 || onCount; }
    FileMode mode = FileMode::Input;
    std::string name;  // as opened, for the notices
    // Input: a window on the file; output: what has not reached the file yet.
    std::string buffer;
    std::size_t position = 0;
    std::size_t readBlock = 64 * 1024;  // input: the most one read asks for
    bool exhausted = false;
    // Input without any CR: a line feed ends a line; an append to a file of
    // line feeds alone: lines are ended by a line feed.
    bool lineFeedEnds = false;
    bool regular = false;
    std::size_t finished = 0;  // output: the length of the buffer's complete lines
    off_t committed = 0;       // output: where the last complete write ended
    off_t oldEnd = 0;          // output: where the file's old content ends, until cut off
    std::string lastLine;      // output: the last whole line that reached the file
    dev_t device = 0;
    ino_t inode = 0;
    // Input: the fields countRecords read (kept) or that a count of the same file lent, which
    // the reads take before the window, and the text of each that a single cannot hold, for its
    // notice.
    std::vector<double> kept;
    std::shared_ptr<const std::vector<double>> lent;
    std::span<const double> keptFields;
    std::size_t nextKept = 0;
    std::vector<std::pair<std::size_t, std::string>> keptTooLarge;
    // Input: where the six fields of the last record in Dorvane's columns stood (their blanks and
    // points, the point, the digits before it and after it of each), for the records that follow
    // in the same places.
    // A field whose digits and point fit in eight bytes: the bytes of a load at `firstDigit`
    // that keep the digits before the point once moved up one byte, and those after it, and the
    // shift that puts the last digit into the top byte.
    struct FieldInWord {
      std::uint64_t beforePoint = 0;
      std::uint64_t afterPoint = 0;
      std::int8_t firstDigit = 0;
      std::int8_t lastShift = 0;
      std::int8_t decimals = 0;
    };
    struct RecordShape {
      std::uint64_t blanks = ~std::uint64_t{0};  // no record's
      std::uint64_t points = 0;
      std::int8_t pointAt[6]{};
      std::int8_t whole[6]{};
      std::int8_t decimals[6]{};
      // Where every field's digits and point fit in eight bytes, each field as one load.
      bool inWords = false;
      bool fits[6]{};
      FieldInWord words[6]{};
    } recordShape;
    // Input: where the commas, points and line end of the last market record stood, and how its
    // three fields were formed in one load each, as recordShape keeps it for a stock record.
    struct MarketShape {
      std::uint32_t commas = 0;  // no record's
      std::uint32_t points = 0;
      int last = 0;  // where the line end stands
      FieldInWord words[3]{};
    } marketShape;
  };

 private:
  Channel& openChannel(int channel, FileMode wanted);
  // atEnd where no kept field answers it.
  bool atEndOfWindow(int channel);
  // readNumbers where no kept field answers it.
  void readNumbersOfWindow(int channel, int record, std::span<const NumberType> ranges,
                           std::span<double> values);
  // openFile, and openCounted where `counted` is given.
  bool openChannelFile(std::string_view name, FileMode mode, int channel,
                       const CountedFile* counted);
  static void takeFields(Channel& c, const CountedFile& counted);
  double readField(Channel& c, int record, NumberType range, std::string* text);
  // readNumber on an open input channel; with tryRecord, a record in Dorvane's columns that
  // starts here is read whole.
  double readOne(Channel& c, int record, NumberType range, bool tryRecord);
  void writeText(int channel, std::string_view text, bool endLine);
  void writeOut(Channel& c);
  // Ends the line in the buffer, which then goes out when it is due.
  void endLine(Channel& c);
  // endLine for a line whose end the buffer holds already.
  void lineEnded(Channel& c);
  void refuseNonFinite(int channel, std::initializer_list<Number> values);

  std::array<Channel, kMaxChannel + 1> channels_;
};

// True for a name that stays in the current directory: only letters, digits
// and the characters ! # $ % & ' ( ) - @ ^ _ ` { } ~ and ".", not starting
// with "." and with at least one character before the extension.
bool isPlainFileName(std::string_view name);

}  // namespace common
