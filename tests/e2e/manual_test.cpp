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
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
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
  // A file that cannot be opened gives an empty string, which the search for the OPTIONS heading
  // then reports.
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
    // The number of leading hyphens: 2 for "--help", 1 for "-h", 0 for a plain word. A word of
    // hyphens alone gives npos, which the limit of 2 rejects before word[letter] is read.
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
    // Were no options found, the loop below would pass without checking anything.
    EXPECT_GE(options.size(), 3u) << help.out;
    const std::string text = fileText(page.path);
    const std::size_t section = text.find("\n.SH OPTIONS\n");
    ASSERT_NE(std::string::npos, section) << page.path;
    // Searching from section + 1 steps over the OPTIONS heading itself; if no heading follows, the
    // count is large enough to take the rest of the text.
    const std::string optionsSection =
        text.substr(section, text.find("\n.SH ", section + 1) - section);
    for (const std::string& option : options) {
      EXPECT_NE(std::string::npos, optionsSection.find(markedUp(option)))
          << page.path << " " << option;
    }
  }
}

// Whether `text` holds `word` as a word of its own: --chart is not named by --charts.
bool namesWord(const std::string& text, const std::string& word) {
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end]))) return true;
  }
  return false;
}

// The README, which a user reads first, names every option of both programs'
// --help.
TEST(Manual, ReadmeNamesEveryOptionOfTheHelp) {
  const std::string readme = fileText(std::string(SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  for (const Page& page : kPages) {
    const testing_support::ChildExit help =
        testing_support::runChild(page.program, {.arguments = {"--help"}});
    ASSERT_EQ(0, help.status()) << page.program;
    for (const std::string& option : helpOptions(help.out)) {
      EXPECT_TRUE(namesWord(readme, option)) << page.name << " " << option;
    }
  }
}

// Every column of the table that tollan --run prints, as its header names it
// and as the CSV's header names it, is explained in --help and in the manual
// page.
TEST(Manual, EveryColumnOfTheBatchTableIsExplained) {
  testing_support::ScratchDir dir;
  testing_support::copySampleData(dir.path());
  const testing_support::ChildExit table =
      testing_support::runChild(TOLLAN_BIN, {.arguments = {"--run", "CC"}});
  const testing_support::ChildExit csv =
      testing_support::runChild(TOLLAN_BIN, {.arguments = {"--run", "--csv", "CC"}});
  ASSERT_EQ(0, table.status()) << table.err;
  ASSERT_EQ(0, csv.status()) << csv.err;
  // The table's header: names apart by two blanks or more.
  std::vector<std::string> names;
  const std::string header = table.out.substr(0, table.out.find('\n'));
  for (std::size_t at = header.find_first_not_of(' '); at != std::string::npos;) {
    std::size_t end = header.find("  ", at);
    names.push_back(header.substr(at, end == std::string::npos ? end : end - at));
    at = end == std::string::npos ? end : header.find_first_not_of(' ', end);
  }
  std::vector<std::string> csvNames;
  const std::string csvHeader = csv.out.substr(0, csv.out.find('\n'));
  for (std::size_t at = 0; at <= csvHeader.size();) {
    const std::size_t end = std::min(csvHeader.find(',', at), csvHeader.size());
    csvNames.push_back(csvHeader.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(12u, names.size()) << header;
  ASSERT_EQ(names.size(), csvNames.size()) << csvHeader;

  const testing_support::ChildExit help =
      testing_support::runChild(TOLLAN_BIN, {.arguments = {"--help"}});
  const std::string page = fileText(MAN_DIR "/tollan.1");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // In the help a column's explanation starts a line with its name.
    EXPECT_NE(std::string::npos, help.out.find("\n  " + names[i] + "  ")) << names[i];
    // In the page it is a tagged paragraph: the name, quoted when it has a blank, and the CSV's.
    const std::string name =
        names[i].find(' ') == std::string::npos ? names[i] : "\"" + names[i] + "\"";
    EXPECT_NE(std::string::npos, page.find("\n.TP\n.BR " + name + " \" (" + csvNames[i] + ")\"\n"))
        << names[i] << " (" << csvNames[i] << ")";
  }
}

}  // namespace
