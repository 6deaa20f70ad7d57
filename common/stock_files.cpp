#include "common/stock_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/console.h"
#include "common/textfiles.h"

namespace common {
namespace {

constexpr std::string_view kNoStockFile = "No stock file ";
constexpr std::string_view kFilesHere = " here; the files here are ";
constexpr std::string_view kNoneHere = " here, and no other stock file either.";
constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kMore = ", ...";

// A name of the current directory and its type as the directory gives it (DT_UNKNOWN, a link).
struct DirectoryName {
  std::string name;
  unsigned char type = DT_UNKNOWN;
  bool operator<(const DirectoryName& other) const { return name < other.name; }
};

// The names in the current directory that end in ".ARM", sorted; none when it
// cannot be read. Read with readdir: every run looks here before it starts, and
// std::filesystem's iterator costs several times the reading itself.
std::vector<DirectoryName> namesEndingInArm() {
  std::vector<DirectoryName> names;
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(kStockFileExtension)) names.push_back({std::string(name), entry->d_type});
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

// A regular file, or a link to one.
bool isRegularFile(const DirectoryName& entry) {
  if (entry.type == DT_REG) return true;
  if (entry.type != DT_UNKNOWN && entry.type != DT_LNK) return false;
  struct stat info {};
  return ::stat(entry.name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> stockFileNames() {
  std::vector<std::string> names;
  for (DirectoryName& entry : namesEndingInArm()) {
    const std::string& name = entry.name;
    if (name == kMarketFileName) continue;
    if (name.size() == kStockFileExtension.size() || !isPlainFileName(name)) continue;
    if (!isRegularFile(entry)) continue;
    names.push_back(std::move(entry.name));
  }
  return names;
}

std::string stockFileOf(std::string_view ticker) {
  return std::string(ticker) + std::string(kStockFileExtension);
}

std::string resultFileOf(std::string_view ticker) {
  return std::string(ticker) + std::string(kResultFileExtension);
}

std::string tickerOf(std::string_view stockFileName) {
  if (stockFileName.ends_with(kStockFileExtension)) {
    stockFileName.remove_suffix(kStockFileExtension.size());
  }
  return std::string(stockFileName);
}

bool fileExists(const std::string& name) {
  struct stat info {};
  // errno is looked at only after stat has failed, since a successful call does not reset it.
  return ::stat(name.c_str(), &info) == 0 || errno != ENOENT;
}

InputFiles::InputFiles() {
  auto add = [this](const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      files_.try_emplace({info.st_dev, info.st_ino}, name);
    }
  };
  add(std::string(kMarketFileName));
  // Every name ending in ".ARM", plain or not: a file the user keeps is an input to protect.
  for (const DirectoryName& entry : namesEndingInArm()) add(entry.name);
}

std::string InputFiles::sameFileAs(const std::string& name) const {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return {};
  auto found = files_.find({info.st_dev, info.st_ino});
  return found == files_.end() ? std::string() : found->second;
}

std::vector<std::string> stockTickersHere() {
  std::vector<std::string> tickers;
  for (const std::string& name : stockFileNames()) {
    std::string ticker = tickerOf(name);
    // A ticker is typed in any case and opens the file of its capitals.
    if (ticker == upperCase(ticker)) tickers.push_back(std::move(ticker));
  }
  return tickers;
}

std::string noStockFileMessage(std::string_view fileName, const std::vector<std::string>& tickers,
                               std::size_t maxLength) {
  const std::string start = std::string(kNoStockFile) + std::string(fileName);
  if (tickers.empty()) return start + std::string(kNoneHere);
  // Builds the message with the first count tickers, so that a length is measured on the very text
  // that is returned.
  auto named = [&](std::size_t count) {
    std::string message = start + std::string(kFilesHere);
    for (std::size_t i = 0; i < count; ++i) {
      message += (i == 0 ? "" : std::string(kSeparator)) + tickers[i];
    }
    return message;
  };
  const std::string all = named(tickers.size());
  if (all.size() <= maxLength) return all;
  // As many as leave room for the mark that more files are here.
  std::size_t count = tickers.size() - 1;
  while (count > 0 && named(count).size() + kMore.size() > maxLength) --count;
  // With no ticker named the mark drops its leading separator, giving "are ..." and not "are ,
  // ...".
  return named(count) + std::string(count == 0 ? kMore.substr(kSeparator.size()) : kMore);
}

std::string beyondRunText(int records) {
  return "holds " + std::to_string(records) + " days; a run reads the first " +
         std::to_string(kMaxRunDays) + " (dorvane --update drops the oldest)";
}

}  // namespace common
