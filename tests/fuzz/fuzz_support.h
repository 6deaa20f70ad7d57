#pragma once

// What the fuzz targets share: a private directory for the files of a run,
// the check that no value that is not finite shows, and the way a target
// reports a finding (abort, which libFuzzer records with the input).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// Reports a broken property; libFuzzer keeps the input that led here.
[[noreturn]] inline void finding(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "FUZZ FINDING: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// INF or NAN as a word, as a number form writes a value that is not finite.
inline bool showsNonFinite(std::string_view text) {
  for (std::string_view word : {"INF", "NAN"}) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
      const bool before = at > 0 && isLetter(text[at - 1]);
      const bool after = at + word.size() < text.size() && isLetter(text[at + word.size()]);
      if (!before && !after) return true;
    }
  }
  return false;
}

// A notice quotes a refused field as it stands ("FZ.ARM record 3: 'inf' is
// not a number"); that text comes from the input, not from a number form, and
// is left out of the check.
inline std::string withoutQuotedFields(std::string_view text) {
  static constexpr std::string_view kReasons[] = {"' is not a number", "' is too large",
                                                  "' is longer than 255 characters"};
  std::string kept;
  std::size_t from = 0;
  for (std::size_t open = text.find(": '"); open != std::string_view::npos;
       open = text.find(": '", from)) {
    const std::size_t lineEnd = std::min(text.find('\n', open), text.size());
    std::size_t close = std::string_view::npos;
    for (std::string_view reason : kReasons) {
      const std::size_t at = text.rfind(reason, lineEnd);
      if (at != std::string_view::npos && at > open && at < lineEnd) close = std::min(close, at);
    }
    if (close == std::string_view::npos) {
      kept += text.substr(from, open + 3 - from);
      from = open + 3;
      continue;
    }
    kept += text.substr(from, open + 2 - from);
    from = close + 1;
  }
  kept += text.substr(from);
  return kept;
}

// A directory of the process's own, the current directory only while a
// Visit lives, so that libFuzzer's own paths stay as it was given them.
class WorkDirectory {
 public:
  WorkDirectory()
      : path_(std::filesystem::temp_directory_path() /
              ("tollan-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  class Visit {
   public:
    explicit Visit(const std::filesystem::path& to) : back_(std::filesystem::current_path()) {
      std::filesystem::current_path(to);
    }
    ~Visit() { std::filesystem::current_path(back_); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    std::filesystem::path back_;
  };

  // Enters the directory, emptied of what the last input left.
  Visit enter() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
    return Visit(path_);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzzing
