#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace appender {

// The record of a replacement under way, in the data directory. While it is
// there the files it names may be part old and part new; recoverFileSet
// makes them one set again.
inline constexpr std::string_view kJournalName = "DORVANE.JNL";
inline constexpr std::string_view kNewSuffix = ".new";
inline constexpr std::string_view kBackupSuffix = ".bak";

// The new text of one file, written beside it as NAME.new; the file itself is
// not touched until replaceFileSet. Lines are held in memory only up to a
// block, so that a file of any length costs no more.
class NewFile {
 public:
  // Creates NAME.new afresh (an old one is removed first).
  explicit NewFile(std::string name);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Appends the text; after an error, writes do nothing and finish reports it.
  void write(std::string_view text);
  // Writes out what is held, puts the file on the disk and closes it: 0, or
  // the error number of the first failure.
  int finish();
  const std::string& name() const { return name_; }
  std::string newName() const { return name_ + std::string(kNewSuffix); }

 private:
  void flush();

  std::string name_;
  int fd_ = -1;
  int error_ = 0;
  std::string buffer_;
};

// The outcome of replaceFileSet: every file new, or every file as it was.
struct Replacement {
  bool replaced = false;
  int backups = 0;                  // old files kept as NAME.bak
  std::vector<std::string> errors;  // one line each, naming the file
};

// Puts every finished NAME.new in the place of NAME, as one set: the names go
// into the journal (on the disk) before the first rename, so that a kill at
// any moment leaves what recoverFileSet completes; when a rename fails, the
// files already replaced are put back and every NAME.new is removed. An old
// file is kept as NAME.bak. `step`, when given, is called with 0 once the
// journal is written and with k after the k-th rename (a test ends the
// process there).
Replacement replaceFileSet(const std::vector<std::string>& names,
                           const std::function<void(std::size_t)>& step = {});

// Removes NAME.new of each name: a set given up before its replacement.
void discardNewFiles(const std::vector<std::string>& names);

// What recoverFileSet found and did, one line each.
struct Recovery {
  std::vector<std::string> notes;   // a replacement completed or put back
  std::vector<std::string> errors;  // what could not be mended
};

// Completes a replacement that a kill interrupted (or puts its old files back
// where a rename fails), then removes the NAME.new files of data files that
// no journal names, as a kill before the replacement leaves them.
Recovery recoverFileSet();

// One import, update or check at a time in the current directory: held from
// construction to destruction, by an advisory lock on the directory.
class DirectoryLock {
 public:
  DirectoryLock();
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The message for a lock that another process holds.
inline constexpr std::string_view kDirectoryBusy =
    "another dorvane --import, --update or --check is at work in this directory";

}  // namespace appender
