#pragma once

#include <sys/types.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/ending.h"
#include "common/numbers.h"

namespace common {

enum class FileMode { Input, Output, Append };

inline constexpr int kMaxChannel = 15;

// The sequential files of one program, on channels 1..kMaxChannel. Every
// failure below stops the program through stopWithNotice with the matching
// message: "File not found", "Input past end of file", "Bad file name",
// "Path/File access error" or "Disk full".
class Files {
 public:
  Files() = default;
  // Whatever ends the program, finished records reach their files.
  ~Files() { closeAllQuietly(); }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens a file of the current directory on a channel. A name that is not a
  // plain file name of this directory is a "Bad file name".
  void openFile(std::string_view name, FileMode mode, int channel);
  // The next numeric field of an input channel.
  double readNumber(int channel);
  // True when nothing is left to read on the channel, or the next byte is 0x1A.
  bool atEnd(int channel);
  // One line in the list form: values separated by commas, then CR LF.
  void writeList(int channel, std::initializer_list<Number> values);
  // The template form of the values; with Ending::Line the line is ended (CR LF).
  void writeTemplate(int channel, std::string_view templ, std::initializer_list<Number> values,
                     Ending ending);
  // Writes out what is pending and closes every channel.
  void closeAll();
  // Closes every channel without reporting errors (on the way out of a stop
  // that has already been reported).
  void closeAllQuietly();

  // One open file: its descriptor, mode and buffer.
  struct Channel {
    int fd = -1;
    FileMode mode = FileMode::Input;
    // Input: a window on the file; output: what has not reached the file yet.
    std::string buffer;
    std::size_t position = 0;
    bool exhausted = false;
    dev_t device = 0;
    ino_t inode = 0;
  };

 private:
  Channel& openChannel(int channel, FileMode wanted);
  void writeText(int channel, std::string_view text, bool endLine);

  std::array<Channel, kMaxChannel + 1> channels_;
};

// True for a name that stays in the current directory: only letters, digits
// and the characters ! # $ % & ' ( ) - @ ^ _ ` { } ~ and ".", not starting
// with "." and with at least one character before the extension.
bool isPlainFileName(std::string_view name);

}  // namespace common
