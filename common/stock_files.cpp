#include "common/stock_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/console.h"
#include "common/textfiles.h"

namespace common {
namespace {

constexpr std::string_view kNoStockFile = "No stock file ";
constexpr std::string_view kFilesHere = " here; the files here are ";
constexpr std::string_view kNoneHere = " here, and no other stock file either.";
constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kMore = ", ...";

}  // namespace

bool fileExists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 || errno != ENOENT;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<std::string> stockTickersHere() {
  std::vector<std::string> tickers;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir("."), ::closedir);
  if (!directory) return tickers;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name == kMarketFile || !name.ends_with(kStockFileEnd) || !isPlainFileName(name)) continue;
    const std::string ticker(name.substr(0, name.size() - kStockFileEnd.size()));
    // A ticker is typed in any case and opens the file of its capitals.
    if (ticker.empty() || ticker != upperCase(ticker)) continue;
    if (!fileExists(std::string(name))) continue;
    tickers.push_back(ticker);
  }
  std::sort(tickers.begin(), tickers.end());
  return tickers;
}

std::string noStockFileMessage(std::string_view fileName, const std::vector<std::string>& tickers,
                               std::size_t maxLength) {
  std::string message = std::string(kNoStockFile) + std::string(fileName);
  if (tickers.empty()) return message + std::string(kNoneHere);
  message += kFilesHere;
  for (std::size_t i = 0; i < tickers.size(); ++i) {
    const std::string next = (i == 0 ? "" : std::string(kSeparator)) + tickers[i];
    // Room is kept for the mark that more files are here than are named.
    const std::size_t reserve = i + 1 < tickers.size() ? kMore.size() : 0;
    if (message.size() + next.size() + reserve > maxLength) {
      return message + std::string(i == 0 ? kMore.substr(kSeparator.size()) : kMore);
    }
    message += next;
  }
  return message;
}

}  // namespace common
