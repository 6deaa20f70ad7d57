#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/under_ci.h"

namespace {

struct Page {
  const char* program;
  const char* path;
  const char* name;
};
const Page kPages[] = {{TOLLAN_BIN, MAN_DIR "/tollan.1", "tollan(1)"},
                       {DORVANE_BIN, MAN_DIR "/dorvane.1", "dorvane(1)"}};

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The options that a help text names: its words that begin with a hyphen and a
// letter, such as "-h" and "--help" in "Usage: tollan [-h | --help]".
std::vector<std::string> helpOptions(const std::string& help) {
  std::vector<std::string> options;
  constexpr const char* kBetween = " []|(),:\n";
  for (std::size_t at = help.find_first_not_of(kBetween); at != std::string::npos;) {
    const std::size_t end = help.find_first_of(kBetween, at);
    const std::string word = help.substr(at, end - at);
    const std::size_t letter = word.find_first_not_of('-');
    if (letter > 0 && letter <= 2 && letter < word.size() && std::isalpha(word[letter]) &&
        std::find(options.begin(), options.end(), word) == options.end()) {
      options.push_back(word);
    }
    at = help.find_first_not_of(kBetween, end);
  }
  return options;
}

// How man(7) markup spells an option: every hyphen escaped.
std::string markedUp(const std::string& option) {
  std::string text;
  for (char c : option) text += c == '-' ? std::string("\\-") : std::string(1, c);
  return text;
}

TEST(Manual, PagesFormatWithoutWarnings) {
  for (const Page& page : kPages) {
    const testing_support::ChildExit run =
        testing_support::runChild("groff", {.arguments = {"-man", "-ww", "-z", page.path}});
    if (!run.started || run.status() == 127) SKIP_WITHOUT_INSTALLED_TOOL("groff is not installed");
    EXPECT_EQ(0, run.status()) << page.path;
    EXPECT_EQ("", run.err) << page.path;
  }
}

TEST(Manual, EveryOptionOfTheHelpIsInItsPageAndTheHelpNamesThePage) {
  for (const Page& page : kPages) {
    const testing_support::ChildExit help =
        testing_support::runChild(page.program, {.arguments = {"--help"}});
    ASSERT_EQ(0, help.status()) << page.program;
    EXPECT_NE(std::string::npos, help.out.find(page.name)) << help.out;
    const std::vector<std::string> options = helpOptions(help.out);
    EXPECT_GE(options.size(), 3u) << help.out;
    const std::string text = fileText(page.path);
    const std::size_t section = text.find("\n.SH OPTIONS\n");
    ASSERT_NE(std::string::npos, section) << page.path;
    const std::string optionsSection =
        text.substr(section, text.find("\n.SH ", section + 1) - section);
    for (const std::string& option : options) {
      EXPECT_NE(std::string::npos, optionsSection.find(markedUp(option)))
          << page.path << " " << option;
    }
  }
}

}  // namespace
