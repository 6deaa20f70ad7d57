#include "appender/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/stock_files.h"
#include "common/textfiles.h"
#include "platform/write_all.h"

namespace appender {
namespace {

constexpr std::size_t kWriteBlock = 64 * 1024;
// The journal's first line: which way an interrupted replacement goes on.
constexpr std::string_view kForward = "replace";
constexpr std::string_view kBack = "put back";
// Before each name: whether the file was there before the replacement.
constexpr char kHadOld = 'O';
constexpr char kHadNone = 'N';

std::string errorText(int error) { return std::strerror(error); }

std::string newName(const std::string& name) { return name + std::string(kNewSuffix); }
std::string backupName(const std::string& name) { return name + std::string(kBackupSuffix); }

bool present(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

// The renames and removals reach the disk with the directory.
void syncDirectory() {
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  ::fsync(directory);
  ::close(directory);
}

struct Entry {
  std::string name;
  bool hadOld = false;
};

struct Journal {
  bool forward = true;
  std::vector<Entry> entries;
};

// Writes the journal whole under its own name, in one rename: 0 or the error number.
int writeJournal(const Journal& journal) {
  std::string text(journal.forward ? kForward : kBack);
  text += '\n';
  for (const Entry& entry : journal.entries) {
    text += entry.hadOld ? kHadOld : kHadNone;
    text += ' ' + entry.name + '\n';
  }
  NewFile file{std::string(kJournalName)};
  file.write(text);
  int error = file.finish();
  if (error == 0 && ::rename(file.newName().c_str(), std::string(kJournalName).c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(file.newName().c_str());
    return error;
  }
  syncDirectory();
  return 0;
}

// The journal of the directory: nullopt when there is none; a journal that
// does not read as one is reported and left alone.
std::optional<Journal> readJournal(Recovery& recovery) {
  const std::string name(kJournalName);
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return std::nullopt;
  Journal journal;
  std::string text;
  if (S_ISREG(info.st_mode)) {
    std::ifstream in(name, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string_view rest = text;
  auto nextLine = [&rest](std::string_view& line) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  };
  std::string_view line;
  bool sound = nextLine(line) && (line == kForward || line == kBack);
  journal.forward = line == kForward;
  while (sound && !rest.empty()) {
    sound = nextLine(line) && line.size() > 2 && (line[0] == kHadOld || line[0] == kHadNone) &&
            line[1] == ' ' && common::isPlainFileName(line.substr(2));
    if (sound) journal.entries.push_back({std::string(line.substr(2)), line[0] == kHadOld});
  }
  if (!sound || journal.entries.empty()) {
    recovery.errors.push_back(name +
                              ": not a journal this program wrote; left as it is, and the files "
                              "it may name were not checked");
    return std::nullopt;
  }
  return journal;
}

// Keeps the old file as NAME.bak: a second name for it, or a copy where the
// file system has no second names.
int keepBackup(const std::string& name) {
  const std::string backup = backupName(name);
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
  if (::link(name.c_str(), backup.c_str()) == 0) return 0;
  if (errno == ENOENT) return 0;
  std::error_code error;
  std::filesystem::copy_file(name, backup, error);
  return error.value();
}

// Replaces NAME by NAME.new unless that happened already: 0 or the error number.
int replaceOne(const Entry& entry, int& backups) {
  const std::string fresh = newName(entry.name);
  if (!present(fresh)) return 0;
  if (entry.hadOld && present(entry.name)) {
    if (const int error = keepBackup(entry.name); error != 0) return error;
    ++backups;
  }
  return ::rename(fresh.c_str(), entry.name.c_str()) == 0 ? 0 : errno;
}

// Puts back the old file of a replaced name (or removes a name that was not
// there before); a name put back already is left as it is.
int putBack(const Entry& entry) {
  if (!entry.hadOld) return ::unlink(entry.name.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  const std::string backup = backupName(entry.name);
  if (!present(backup)) return 0;
  return ::rename(backup.c_str(), entry.name.c_str()) == 0 ? 0 : errno;
}

std::string namesText(const std::vector<Entry>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size() && i < 3; ++i) {
    text += (i == 0 ? "" : ", ") + entries[i].name;
  }
  if (entries.size() > 3) text += " and " + std::to_string(entries.size() - 3) + " more";
  return text;
}

// Puts back the replaced names of the journal (those whose NAME.new is gone),
// recording first that the set goes back, so that a kill on the way is
// completed the same way. Empty, or what could not be put back.
std::vector<std::string> rollBack(const Journal& journal) {
  std::vector<std::string> errors;
  Journal back{false, {}};
  if (!journal.forward) {
    back = journal;
  } else {
    for (const Entry& entry : journal.entries) {
      if (!present(newName(entry.name))) back.entries.push_back(entry);
    }
    if (const int error = writeJournal(back); error != 0) {
      errors.push_back(std::string(kJournalName) + ": " + errorText(error));
      return errors;
    }
    for (const Entry& entry : journal.entries) ::unlink(newName(entry.name).c_str());
  }
  for (const Entry& entry : back.entries) {
    if (const int error = putBack(entry); error != 0) {
      errors.push_back(entry.name + ": " + errorText(error) + "; its old file stays in " +
                       backupName(entry.name));
    }
  }
  syncDirectory();
  if (errors.empty()) ::unlink(std::string(kJournalName).c_str());
  syncDirectory();
  return errors;
}

// Carries the journal's replacement through, or back when a rename fails.
Replacement carryOut(const Journal& journal, const std::function<void(std::size_t)>& step) {
  Replacement outcome;
  std::size_t done = 0;
  for (const Entry& entry : journal.entries) {
    if (const int error = replaceOne(entry, outcome.backups); error != 0) {
      outcome.errors.push_back(entry.name + ": " + errorText(error));
      std::vector<std::string> failed = rollBack(journal);
      outcome.backups = 0;
      if (failed.empty()) {
        outcome.errors.back() += "; every file of the set is as it was";
      } else {
        outcome.errors.insert(outcome.errors.end(), failed.begin(), failed.end());
        outcome.errors.push_back(std::string(kJournalName) +
                                 ": the set is part old, part new until the next dorvane "
                                 "--import, --update or --check puts it back");
      }
      return outcome;
    }
    if (step) step(++done);
  }
  syncDirectory();
  ::unlink(std::string(kJournalName).c_str());
  syncDirectory();
  outcome.replaced = true;
  return outcome;
}

// What stands in the way of a name before anything is replaced.
std::string obstacle(const std::string& name) {
  for (const std::string& path : {name, backupName(name)}) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return path + ": a directory, which a file cannot replace";
    }
  }
  return {};
}

// The name of a data file's new text, as a kill before its replacement leaves it.
bool isStaleNewFile(const std::string& entry) {
  if (!entry.ends_with(kNewSuffix)) return false;
  const std::string_view data = std::string_view(entry).substr(0, entry.size() - kNewSuffix.size());
  return data == kJournalName ||
         (data.ends_with(common::kStockFileExtension) && common::isPlainFileName(data));
}

}  // namespace

NewFile::NewFile(std::string name) : name_(std::move(name)) {
  const std::string fresh = newName();
  if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) {
    error_ = errno;
    return;
  }
  fd_ = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) error_ = errno;
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

void NewFile::write(std::string_view text) {
  if (error_ != 0) return;
  buffer_ += text;
  if (buffer_.size() >= kWriteBlock) flush();
}

void NewFile::flush() {
  if (error_ == 0) error_ = platform::writeAll(fd_, buffer_).error;
  buffer_.clear();
}

int NewFile::finish() {
  if (fd_ < 0) return error_;
  flush();
  // On the disk before any old file gives way to it.
  if (error_ == 0 && ::fdatasync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

Replacement replaceFileSet(const std::vector<std::string>& names,
                           const std::function<void(std::size_t)>& step) {
  Replacement outcome;
  Journal journal;
  for (const std::string& name : names) {
    if (std::string why = obstacle(name); !why.empty()) outcome.errors.push_back(why);
    journal.entries.push_back({name, present(name)});
  }
  if (outcome.errors.empty()) {
    if (const int error = writeJournal(journal); error != 0) {
      outcome.errors.push_back(std::string(kJournalName) + ": " + errorText(error));
    }
  }
  if (!outcome.errors.empty()) {
    outcome.errors.back() += "; nothing was replaced";
    discardNewFiles(names);
    return outcome;
  }
  if (step) step(0);
  return carryOut(journal, step);
}

void discardNewFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) ::unlink(newName(name).c_str());
}

Recovery recoverFileSet() {
  Recovery recovery;
  if (const std::optional<Journal> journal = readJournal(recovery)) {
    const std::string names = namesText(journal->entries);
    if (journal->forward) {
      Replacement outcome = carryOut(*journal, {});
      if (outcome.replaced) {
        recovery.notes.push_back("An interrupted replacement was completed: " + names + " are new");
      } else {
        recovery.errors = std::move(outcome.errors);
      }
    } else if (std::vector<std::string> failed = rollBack(*journal); failed.empty()) {
      recovery.notes.push_back("An interrupted replacement was put back: " + names +
                               " are as they were");
    } else {
      recovery.errors = std::move(failed);
    }
    if (!recovery.errors.empty()) return recovery;
  }
  if (!recovery.errors.empty()) return recovery;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    std::error_code ignored;
    if (isStaleNewFile(entry) &&
        it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
      ::unlink(entry.c_str());
    }
  }
  return recovery;
}

DirectoryLock::DirectoryLock() {
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be locked is worked on unlocked, as before locks.
  held_ = fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace appender
