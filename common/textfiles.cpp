#include "common/textfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/stop.h"

namespace common {
namespace {

constexpr char kEndOfFileByte = '\x1a';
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
constexpr std::size_t kReadBlock = 64 * 1024;

using Channel = Files::Channel;

std::string_view writeFailure(int error) {
  return (error == ENOSPC || error == EDQUOT) ? kDiskFull : kAccessError;
}

// Hands pending output to the system; returns 0 or the error number.
int flushChannel(Channel& c) {
  std::size_t done = 0;
  while (done < c.buffer.size()) {
    ssize_t n = ::write(c.fd, c.buffer.data() + done, c.buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      c.buffer.clear();
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  c.buffer.clear();
  return 0;
}

// The next byte of an input channel without taking it; -1 at the end.
int peek(Channel& c) {
  if (c.position >= c.buffer.size()) {
    if (c.exhausted) return -1;
    c.buffer.resize(kReadBlock);
    ssize_t n;
    do {
      n = ::read(c.fd, c.buffer.data(), kReadBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      c.buffer.clear();
      c.exhausted = true;
      stopWithNotice(kAccessError);
    }
    c.buffer.resize(static_cast<std::size_t>(n));
    c.position = 0;
    if (n == 0) {
      c.exhausted = true;
      return -1;
    }
  }
  char ch = c.buffer[c.position];
  if (ch == kEndOfFileByte) return -1;
  return static_cast<unsigned char>(ch);
}

int closeChannel(Channel& c) {
  int error = 0;
  if (c.fd >= 0) {
    if (c.mode != FileMode::Input) error = flushChannel(c);
    if (::close(c.fd) != 0 && error == 0 && c.mode != FileMode::Input) error = errno;
  }
  c = Channel{};
  return error;
}

}  // namespace

Channel& Files::openChannel(int channel, FileMode wanted) {
  if (channel < 1 || channel > kMaxChannel || channels_[channel].fd < 0) {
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
  if (!endLine) return;
  c.buffer += kLineEnd;
  // Each finished line goes to the system at once, so that no completed
  // record is lost when the program is killed.
  if (int error = flushChannel(c)) stopWithNotice(writeFailure(error));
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

void Files::openFile(std::string_view name, FileMode mode, int channel) {
  if (channel < 1 || channel > kMaxChannel) stopWithNotice(kBadFileNumber);
  if (channels_[channel].fd >= 0) stopWithNotice(kAlreadyOpen);
  if (!isPlainFileName(name)) stopWithNotice(kBadFileName);
  std::string path(name);
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Input:
      flags |= O_RDONLY;
      break;
    case FileMode::Output:
      // Emptied only after the check below, so a refused open destroys nothing.
      flags |= O_WRONLY | O_CREAT;
      break;
    case FileMode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT && mode == FileMode::Input) stopWithNotice(kNotFound);
    if (errno == ENOSPC || errno == EDQUOT) stopWithNotice(kDiskFull);
    stopWithNotice(kAccessError);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    stopWithNotice(kAccessError);
  }
  // A file written on one channel and open on another would have the two overwrite each other.
  for (const Channel& other : channels_) {
    if (other.fd >= 0 && other.device == info.st_dev && other.inode == info.st_ino &&
        (mode != FileMode::Input || other.mode != FileMode::Input)) {
      ::close(fd);
      stopWithNotice(kAlreadyOpen);
    }
  }
  if (mode == FileMode::Output && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    stopWithNotice(kAccessError);
  }
  Channel& c = channels_[channel];
  c = Channel{};
  c.fd = fd;
  c.mode = mode;
  c.device = info.st_dev;
  c.inode = info.st_ino;
}

double Files::readNumber(int channel) {
  Channel& c = openChannel(channel, FileMode::Input);
  while (peek(c) == ' ') ++c.position;
  if (peek(c) < 0) stopWithNotice(kPastEnd);
  std::string field;
  int ch;
  while ((ch = peek(c)) >= 0 && ch != ' ' && ch != ',' && ch != '\r') {
    // A line feed inside a field belongs to it and is ignored when read.
    if (ch != '\n') field += static_cast<char>(ch);
    ++c.position;
  }
  if (ch == ' ') {
    while (peek(c) == ' ') ++c.position;
    ch = peek(c);
  }
  if (ch == ',') {
    ++c.position;
  } else if (ch == '\r') {
    ++c.position;
    if (peek(c) == '\n') ++c.position;
  }
  NumberScan scan = scanNumber(field, NumberType::Double);
  // A field too large for a double would otherwise become an infinity.
  if (scan.outOfRange) stopWithNotice(kOverflow);
  return std::get<double>(scan.value);
}

bool Files::atEnd(int channel) {
  Channel& c = openChannel(channel, FileMode::Input);
  return peek(c) < 0;
}

void Files::writeList(int channel, std::initializer_list<Number> values) {
  std::string line;
  for (const Number& value : values) {
    if (!line.empty() || &value != values.begin()) line += ',';
    line += listForm(value);
  }
  writeText(channel, line, true);
}

void Files::writeTemplate(int channel, std::string_view templ, std::initializer_list<Number> values,
                          Ending ending) {
  writeText(channel, formatTemplate(templ, values), ending == Ending::Line);
}

void Files::closeAll() {
  int firstError = 0;
  for (Channel& c : channels_) {
    int error = closeChannel(c);
    if (firstError == 0) firstError = error;
  }
  if (firstError != 0) stopWithNotice(writeFailure(firstError));
}

void Files::closeAllQuietly() {
  for (Channel& c : channels_) closeChannel(c);
}

}  // namespace common
