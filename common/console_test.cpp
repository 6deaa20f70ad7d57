/*
 * Checks the console functions by running short programs on a scripted driver and then looking at
 * the screen cells, the cursor, the driver's transcript and the exit status. A test queues its
 * keystrokes first, runs a body, and inspects the machine after the run has returned. The bodies
 * are function pointers without captures, so table cases go in through the current... pointers and
 * answers come out through globals. Those globals keep their values from one test to the next, so
 * a test that must see whether something was stored sets them beforehand.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/program.h"
#include "common/stop.h"
#include "common/textfiles.h"
#include "platform/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_driver.h"

namespace common {
namespace {

using platform::ScriptedDriver;
using testing_support::ScratchDir;

int run(ScriptedDriver& driver, void (*body)()) {
  return runProgram(driver, nullptr, "Tollan  ", body);
}

// Read after the run has ended as well as during it, so the machine's text screen has to keep its
// contents when runProgram returns.
const platform::TextScreen& screenNow() { return platform::machine().text; }

std::string rowOf(int row) {
  std::string text = screenNow().rowText(row);
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The room on a row is 80 - column + 1. At column 75 it is 6, so eight characters move to row 4;
// at column 73 it is 8 and they fit exactly. That leaves the cursor past column 80 with room 0, so
// "z" goes to row 7. Text starting in column 1 is not moved, however long: the 100 x wrap as 80
// and 20. The number is seven characters with its blanks, and column 76 has room for five.
TEST(Console, TextThatDoesNotFitStartsOnTheNextLine) {
  ScriptedDriver driver;
  EXPECT_EQ(0, run(
                   driver, +[] {
                     setCursor(3, 75);
                     printText("abcdefgh");
                     setCursor(6, 73);
                     printText("abcdefgh");
                     printText("z");
                     setCursor(9, 1);
                     printText(std::string(100, 'x'));
                     setCursor(15, 5);
                     printText(std::string(100, 'w'));
                     setCursor(12, 76);
                     printNumber(std::int16_t{12345});
                   }));
  EXPECT_EQ("", rowOf(3));
  EXPECT_EQ("abcdefgh", rowOf(4));
  EXPECT_EQ(std::string(72, ' ') + "abcdefgh", rowOf(6));
  EXPECT_EQ("z", rowOf(7));
  EXPECT_EQ(std::string(80, 'x'), rowOf(9));
  EXPECT_EQ(std::string(20, 'x'), rowOf(10));
  EXPECT_EQ("", rowOf(12));
  EXPECT_EQ(" 12345", rowOf(13));
  EXPECT_EQ("", rowOf(15));
  EXPECT_EQ(std::string(80, 'w'), rowOf(16));
  EXPECT_EQ(std::string(20, 'w'), rowOf(17));
  EXPECT_EQ(13, screenNow().row());
  EXPECT_EQ(8, screenNow().column());
  // A transcript shows the moves to the next line, but not the wrap of a long text.
  EXPECT_EQ(
      "\nabcdefghabcdefgh\nz" + std::string(100, 'x') + "\n" + std::string(100, 'w') + "\n 12345 ",
      driver.transcript);
}

TEST(Console, LineBreakOnRow24ScrollsRows1To24Only) {
  ScriptedDriver driver;
  EXPECT_EQ(0, run(
                   driver, +[] {
                     // Written straight into the cell, past the console, as a mark that must
                     // survive the scroll. The break on row 24 moves "second" from row 2 to row 1
                     // and "bottom" from row 24 to row 23.
                     platform::machine().text.at(25, 1).ch = 'Z';
                     printText("top", Ending::Line);
                     printText("second", Ending::Line);
                     setCursor(24, 1);
                     printText("bottom", Ending::Line);
                   }));
  EXPECT_EQ("second", rowOf(1));
  EXPECT_EQ("bottom", rowOf(23));
  EXPECT_EQ("", rowOf(24));
  EXPECT_EQ('Z', screenNow().at(25, 1).ch);
  EXPECT_EQ(24, screenNow().row());
  EXPECT_EQ(1, screenNow().column());
}

TEST(Console, TextRunningPastRow24ScrollsAndKeepsRow25) {
  ScriptedDriver driver;
  EXPECT_EQ(0, run(
                   driver, +[] {
                     platform::machine().text.at(25, 3).ch = 'Z';
                     setCursor(24, 1);
                     // The first 80 characters fill row 24; the wrap before the next one scrolls
                     // them to row 23, and the other 20 land on the fresh row 24.
                     printText(std::string(100, 'y'));
                   }));
  EXPECT_EQ(std::string(80, 'y'), rowOf(23));
  EXPECT_EQ(std::string(20, 'y'), rowOf(24));
  EXPECT_EQ("  Z", rowOf(25));
}

TEST(Console, ShorterTextOverLongerLeavesTheTailAndLineBreakErasesNothing) {
  ScriptedDriver driver;
  EXPECT_EQ(0, run(
                   driver, +[] {
                     setCursor(5, 1);
                     printText("ABCDEFGH");
                     setCursor(5, 1);
                     printText("xy");
                     setCursor(7, 1);
                     printText("hello world");
                     setCursor(7, 3);
                     lineBreak();
                   }));
  EXPECT_EQ("xyCDEFGH", rowOf(5));
  EXPECT_EQ("hello world", rowOf(7));
  EXPECT_EQ(8, screenNow().row());
  EXPECT_EQ(1, screenNow().column());
}

struct PrintNumberCase {
  Number value;
  const char* shown;
};
const PrintNumberCase kPrintNumberCases[] = {
    {std::int16_t{5}, " 5 "}, {std::int16_t{-5}, "-5 "},          {0.1f, " .1 "},
    {1e7f, " 1E+07 "},        {123.456789012, " 123.456789012 "},
};

TEST(Console, PrintNumberAddsOneTrailingBlank) {
  ScriptedDriver driver;
  EXPECT_EQ(0, run(
                   driver, +[] {
                     int row = 1;
                     for (const PrintNumberCase& c : kPrintNumberCases) {
                       setCursor(row++, 1);
                       printNumber(c.value);
                       // The bar makes the trailing blank visible, since rowOf strips blanks at
                       // the end of a row.
                       printText("|");
                     }
                     setCursor(row, 1);
                     printNumber(std::int16_t{7}, Ending::Line);
                   }));
  int row = 1;
  for (const PrintNumberCase& c : kPrintNumberCases)
    EXPECT_EQ(std::string(c.shown) + "|", rowOf(row++));
  EXPECT_EQ(" 7", rowOf(row));
  EXPECT_EQ(row + 1, screenNow().row());
  EXPECT_EQ(1, screenNow().column());
}

// One item type per letter: i 16-bit integer, f single, d double, s text.
struct InputCase {
  const char* typed;
  const char* kinds;
  std::vector<std::string> stored;  // empty: a bad entry ("Redo from start")
};

// An empty list means a rejected line, while {""} is one accepted empty text. Halves round to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4, and 32767.5 is rejected because it would round to
// 32768. Blanks inside a number are skipped, so "1 2" is 12, but the x in "5 x" is left over and
// fails. "1," has an empty second item, which counts as 0, whereas "1" for two items lacks the
// comma and fails. Quotes keep a comma inside a text.
const InputCase kInputCases[] = {
    {"", "d", {"0"}},
    {"", "i", {"0"}},
    {"", "s", {""}},
    {"   ", "d", {"0"}},
    {"abc", "d", {}},
    {"1,2", "d", {}},
    {"1", "dd", {}},
    {"1,abc", "dd", {}},
    {"5 x", "d", {}},
    {"2.5", "i", {"2"}},
    {"3.5", "i", {"4"}},
    {"-2.5", "i", {"-2"}},
    {"40000", "i", {}},
    {"32767.5", "i", {}},
    {"-32768", "i", {"-32768"}},
    {"+7", "i", {"7"}},
    {"&H1F", "i", {"31"}},
    {"&O17", "i", {"15"}},
    {"&H1F", "d", {"31"}},
    {"1.5D3", "d", {"1500"}},
    {"2E-2", "f", {"0.02"}},
    {"2D-2", "d", {"0.02"}},
    {"1 2", "d", {"12"}},
    {"0.1", "f", {"0.1"}},
    {"0.1", "d", {"0.1"}},
    {"123456789", "f", {"123456792"}},
    {"1, 2", "dd", {"1", "2"}},
    {"1,", "dd", {"1", "0"}},
    {"3,ab", "is", {"3", "ab"}},
    {"\"a,b\"", "s", {"a,b"}},
    {"\"a,b\",5", "sd", {"a,b", "5"}},
    {"  \"x y\"  ", "s", {"x y"}},
    {"\"x\" y", "s", {}},
    {"abc   ", "s", {"abc"}},
    {"  lead", "s", {"lead"}},
    {"hello world", "s", {"hello world"}},
    {"FMC,  GHV ,x", "sss", {"FMC", "GHV", "x"}},
};

// No case stores these values, so finding them after a run proves that nothing was written. For
// "1,abc" even the good first item must leave its target at -99, because inputLine stores after
// the whole line has parsed.
const char kSentinelText[] = "old";
constexpr int kSentinelNumber = -99;

const InputCase* currentInput = nullptr;
std::int16_t storedInt[3];
float storedSingle[3];
double storedDouble[3];
std::string storedText[3];

// Item i uses slot i of the array for its type, so "sd" fills storedText[0] and storedDouble[1];
// storedValues reads the same slots. The kinds must be one to three letters long to fit the arrays
// and the switch below.
void readCurrentInput() {
  std::vector<InputTarget> targets;
  for (std::size_t i = 0; currentInput->kinds[i] != '\0'; ++i) {
    switch (currentInput->kinds[i]) {
      case 'i':
        targets.push_back(&storedInt[i]);
        break;
      case 'f':
        targets.push_back(&storedSingle[i]);
        break;
      case 'd':
        targets.push_back(&storedDouble[i]);
        break;
      default:
        targets.push_back(&storedText[i]);
    }
  }
  // An initializer_list cannot be built from a vector at run time, so each count of targets has a
  // call of its own.
  switch (targets.size()) {
    case 1:
      inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {targets[0]});
      break;
    case 2:
      inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {targets[0], targets[1]});
      break;
    default:
      inputLine(">", PromptForm::Plain, AfterEnter::LineBreak,
                {targets[0], targets[1], targets[2]});
  }
}

// Without a precision, to_chars writes the fewest digits that read back as the same value of type
// T. A float 0.1 therefore gives "0.1"; widened to double first, it would show the digits of its
// rounding error.
template <typename T>
std::string shortest(T value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::vector<std::string> storedValues(const char* kinds) {
  std::vector<std::string> values;
  for (std::size_t i = 0; kinds[i] != '\0'; ++i) {
    switch (kinds[i]) {
      case 'i':
        values.push_back(std::to_string(storedInt[i]));
        break;
      case 'f':
        values.push_back(shortest(storedSingle[i]));
        break;
      case 'd':
        values.push_back(shortest(storedDouble[i]));
        break;
      default:
        values.push_back(storedText[i]);
    }
  }
  return values;
}

TEST(Console, InputLineStoresTheItemsOrAsksAgain) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\" as " + c.kinds);
    for (int i = 0; i < 3; ++i) {
      storedInt[i] = kSentinelNumber;
      storedSingle[i] = kSentinelNumber;
      storedDouble[i] = kSentinelNumber;
      storedText[i] = kSentinelText;
    }
    currentInput = &c;
    ScriptedDriver driver;
    driver.type(std::string(c.typed) + "\n");
    bool redo = c.stored.empty();
    // A bad entry asks again, where the script runs out and cuts the program short.
    EXPECT_EQ(redo ? 1 : 0, run(driver, readCurrentInput));
    EXPECT_EQ(redo ? 1u : 0u, countOf(driver.transcript, "Redo from start"));
    // A bad entry prompts again; the script then runs out at that prompt.
    EXPECT_EQ(redo, driver.exhausted);
    std::vector<std::string> expected = c.stored;
    // One text serves the three number kinds, since -99 comes out as "-99" from an integer, a
    // float and a double alike.
    if (redo) {
      for (std::size_t i = 0; c.kinds[i] != '\0'; ++i)
        expected.push_back(c.kinds[i] == 's' ? kSentinelText : std::to_string(kSentinelNumber));
    }
    EXPECT_EQ(expected, storedValues(c.kinds));
  }
}

double answer = 0;
std::string answerText;
AfterEnter currentAfter = AfterEnter::LineBreak;

TEST(Console, RedoFromStartStandsBelowAndThePromptComesAgain) {
  ScriptedDriver driver;
  driver.type("abc\n7\n");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     setCursor(5, 1);
                     // Enter after "abc" moves to row 6, the rejection breaks once more and leaves
                     // that row empty, the message stands on row 7, and the second prompt on row
                     // 8.
                     inputLine("N", PromptForm::Question, AfterEnter::LineBreak, {&answer});
                   }));
  EXPECT_EQ(7, answer);
  EXPECT_EQ("N? abc", rowOf(5));
  EXPECT_EQ("", rowOf(6));
  EXPECT_EQ("Redo from start", rowOf(7));
  EXPECT_EQ("N? 7", rowOf(8));
  EXPECT_EQ(9, screenNow().row());
}

TEST(Console, QuestionFormAddsQuestionMarkAndBlankPlainFormNothing) {
  ScriptedDriver question;
  question.type("Bob\n");
  EXPECT_EQ(0, run(
                   question, +[] {
                     inputLine("Name", PromptForm::Question, AfterEnter::LineBreak, {&answerText});
                   }));
  EXPECT_EQ("Name? Bob", rowOf(1));
  EXPECT_EQ("Name? Bob\n", question.transcript);

  ScriptedDriver plain;
  plain.type("Bob\n");
  EXPECT_EQ(0, run(
                   plain, +[] {
                     inputLine("Name", PromptForm::Plain, AfterEnter::LineBreak, {&answerText});
                   }));
  EXPECT_EQ("NameBob", rowOf(1));
  EXPECT_EQ("NameBob\n", plain.transcript);
  EXPECT_EQ("Bob", answerText);
}

TEST(Console, KeepLineFormLeavesTheCursorAfterTheTypedText) {
  ScriptedDriver driver;
  driver.type("12\n");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     setCursor(3, 1);
                     inputLine("X", PromptForm::Plain, AfterEnter::KeepLine, {&answer});
                     printText("|");
                   }));
  EXPECT_EQ(12, answer);
  EXPECT_EQ("X12|", rowOf(3));
  EXPECT_EQ("", rowOf(4));
}

TEST(Console, KeyLeftByWaitKeyIsTheFirstTypedCharacter) {
  ScriptedDriver scripted;
  scripted.type("xyz\n");
  EXPECT_EQ(0, run(
                   scripted, +[] {
                     waitKey();
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answerText});
                   }));
  EXPECT_EQ("xyz", answerText);
  EXPECT_EQ(">xyz", rowOf(1));

  ScriptedDriver pushed;
  pushed.type("\n");
  EXPECT_EQ(0, run(
                   pushed, +[] {
                     // The 7 is already in the keyboard buffer and the script holds just Enter.
                     // waitKey returns without taking the 7, so the line editor reads it first and
                     // then uses up the script.
                     platform::machine().keyboard.pushChar('7');
                     waitKey();
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answer});
                   }));
  EXPECT_EQ(7, answer);
  EXPECT_EQ(0u, pushed.remainingEvents());
}

TEST(Console, ReadKeyAfterWaitKeyTakesTheKey) {
  ScriptedDriver driver;
  driver.type("k9\n");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     waitKey();
                     // Takes the k out of the buffer; left there, the number prompt would read
                     // "k9" and reject it.
                     answerText = readKey();
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answer});
                   }));
  EXPECT_EQ("k", answerText);
  EXPECT_EQ(9, answer);
}

std::string keyAfterWait;

TEST(Console, ModifierAloneEndsWaitKeyAndLeavesNoKey) {
  ScriptedDriver driver;
  driver.modifier().type("z");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     // Tells an empty result of readKey apart from a body that never got that far.
                     // The modifier ends the wait without leaving a key, so the z is still in the
                     // script as the one remaining event.
                     keyAfterWait = "unset";
                     waitKey();
                     keyAfterWait = readKey();
                   }));
  EXPECT_EQ("", keyAfterWait);
  EXPECT_EQ(1u, driver.remainingEvents());
  EXPECT_FALSE(driver.exhausted);
}

TEST(Console, ModifierPressedBeforeTheWaitDoesNotEndIt) {
  ScriptedDriver driver;
  driver.type("q");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     // Pushed before waitKey begins, so its first loop discards the press and the
                     // wait goes on to the q.
                     platform::machine().keyboard.pushModifierPress();
                     waitKey();
                     keyAfterWait = readKey();
                   }));
  EXPECT_EQ("q", keyAfterWait);
}

TEST(Console, SpecialKeyEndsWaitKeyAndReadsAsNulAndScanCode) {
  ScriptedDriver driver;
  driver.special(platform::scan::kF1);
  EXPECT_EQ(0, run(
                   driver, +[] {
                     waitKey();
                     keyAfterWait = readKey();
                     answerText = readKey();
                   }));
  // The length is given because the text starts with a NUL, which would otherwise end it at once.
  // Both bytes come from a single readKey, so the next one finds nothing.
  EXPECT_EQ(std::string("\0\x3b", 2), keyAfterWait);
  EXPECT_EQ("", answerText);
}

struct EditCase {
  int row;
  int column;
  const char* typed;
  const char* stored;
  std::vector<std::string> rows;  // from the prompt's row on
};

// In the case at row 3, column 78, the prompt takes column 78, a and b take 79 and 80, and c and d
// wrap to row 4. Three Backspaces remove d, c and b, and X lands in column 80. On row 24 the same
// wrap scrolls the screen: b was noted at row 24 before one scroll, so it is erased at 24 - 1 =
// 23. Backspace on an empty line does nothing.
const EditCase kEditCases[] = {
    {3, 1, "12\b3\n", "13", {">13", ""}},
    {3, 1, "abc\x1bxy\n", "xy", {">xy", ""}},
    {3, 1, "\b\bab\n", "ab", {">ab", ""}},
    {3, 1, "a\x1b\n", "", {">", ""}},
    // Backspace goes back over the wrap to the row above.
    {3, 78, "abcd\b\b\bX\n", "aX", {std::string(77, ' ') + ">aX", ""}},
    // The same after the text area has scrolled under the typed text.
    {24, 78, "abcd\b\b\bX\n", "aX", {std::string(77, ' ') + ">aX", ""}},
};

const EditCase* currentEdit = nullptr;

TEST(Console, LineEditorBackspaceAndEscape) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.typed);
    currentEdit = &c;
    ScriptedDriver driver;
    driver.type(c.typed);
    EXPECT_EQ(0, run(
                     driver, +[] {
                       setCursor(currentEdit->row, currentEdit->column);
                       inputLine(">", PromptForm::Plain, AfterEnter::KeepLine, {&answerText});
                     }));
    EXPECT_EQ(c.stored, answerText);
    // In the row 24 case the wrap has moved the prompt's row up by one.
    int first = c.row == 24 ? 23 : c.row;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(c.rows[i], rowOf(first + static_cast<int>(i))) << "row " << first + i;
  }
}

std::string secondLine;

TEST(Console, OverlongLineIsCutAndTheRestDropped) {
  ScriptedDriver driver;
  // The editor must go on reading past the 255 kept characters up to Enter, or the rest would
  // become the answer to the second prompt.
  driver.type(std::string(10000, 'a') + "\nnext\n");
  EXPECT_EQ(0, run(
                   driver, +[] {
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answerText});
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&secondLine});
                   }));
  EXPECT_EQ(std::string(kMaxInputLine, 'a'), answerText);
  EXPECT_EQ("next", secondLine);
  // The prompt and the 255 kept characters fill three rows and 16 columns.
  EXPECT_EQ(std::string(16, 'a'), rowOf(4));
  EXPECT_EQ(">next", rowOf(5));
}

// A special key starts with a NUL and is skipped, and the control bytes 1 and 2 are dropped. Bytes
// from 0x80 up are compared as unsigned, so they do not count as control characters and enter the
// line.
TEST(Console, SpecialKeysAndNonAsciiBytesInALineDoNotBreakIt) {
  ScriptedDriver text;
  text.special(platform::scan::kF1)
      .special(platform::scan::kUp)
      .type("\xc3\xa9\x01\x02\xff")
      .special(platform::scan::kDelete)
      .type("a\n");
  EXPECT_EQ(0, run(
                   text, +[] {
                     inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answerText});
                   }));
  EXPECT_FALSE(text.exhausted);
  EXPECT_EQ(std::string::npos, answerText.find('\0'));
  EXPECT_EQ(std::string::npos, answerText.find('\x01'));
  EXPECT_EQ('a', answerText.back());

  ScriptedDriver number;
  number.special(platform::scan::kF1).type("5").special(platform::scan::kLeft).type("\n");
  EXPECT_EQ(
      0, run(
             number, +[] { inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answer}); }));
  EXPECT_EQ(5, answer);
}

TEST(Console, CaseChangesOnlyAToZ) {
  EXPECT_EQ("FMC", upperCase("fmc"));
  EXPECT_EQ("ABCXYZ", upperCase("aBcXyZ"));
  EXPECT_EQ("Y", upperCase("y"));
  EXPECT_EQ("", upperCase(""));
  // The characters @, [, ` and { stand directly before and after the two letter ranges, where a
  // bound that is off by one would show.
  EXPECT_EQ("09 ,.@[`{~", upperCase("09 ,.@[`{~"));
  EXPECT_EQ("\xe4\xf6\xfc\xc3\xa9", upperCase("\xe4\xf6\xfc\xc3\xa9"));
  EXPECT_EQ(std::string("A\0B", 3), upperCase(std::string("a\0b", 3)));
  // Ranges are tested on the int, so the expected value does not depend on whether char is signed.
  // In ASCII the two cases of a letter lie 32 apart.
  for (int byte = 0; byte < 256; ++byte) {
    const char ch = static_cast<char>(byte);
    const bool upper = byte >= 'A' && byte <= 'Z';
    const bool lower = byte >= 'a' && byte <= 'z';
    EXPECT_EQ(lower ? static_cast<char>(byte - 32) : ch, upperAscii(ch)) << byte;
    EXPECT_EQ(upper ? static_cast<char>(byte + 32) : ch, lowerAscii(ch)) << byte;
  }
}

// The three blanks after the name are the two that end "Tollan  " plus the one before "at". The
// address is checked for its form alone, four hex digits on each side.
const std::regex kNotice("(.*) in module Tollan   at address [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}");

struct NoticeCase {
  const char* message;
  StopKind kind;
  bool afterCompletedLine;
  int noticeRow;
};
// The program's own STOP is set apart by one more empty line than an error.
const NoticeCase kNoticeCases[] = {
    {"File not found", StopKind::Error, true, 3},
    {"STOP", StopKind::Halt, true, 4},
    {"File not found", StopKind::Error, false, 2},
    {"STOP", StopKind::Halt, false, 3},
};
const NoticeCase* currentNotice = nullptr;

TEST(Console, StopNoticeLineAndItsEmptyLines) {
  for (const NoticeCase& c : kNoticeCases) {
    SCOPED_TRACE(c.message);
    currentNotice = &c;
    ScriptedDriver driver;
    // Redirected, the stop does not wait for a key, so the script can stay empty.
    driver.redirected(true);
    EXPECT_EQ(1, run(
                     driver, +[] {
                       printText("done",
                                 currentNotice->afterCompletedLine ? Ending::Line : Ending::Stay);
                       stopWithNotice(currentNotice->message, currentNotice->kind);
                     }));
    EXPECT_EQ("done", rowOf(1));
    for (int row = 2; row < c.noticeRow; ++row) EXPECT_EQ("", rowOf(row)) << "row " << row;
    std::smatch match;
    std::string notice = rowOf(c.noticeRow);
    ASSERT_TRUE(std::regex_match(notice, match, kNotice)) << notice;
    EXPECT_EQ(c.message, match[1].str());
    EXPECT_EQ(c.noticeRow + 1, screenNow().row());
    EXPECT_EQ(0u, countOf(driver.transcript, "Hit any key"));
  }
}

TEST(Console, StopNoticeWaitsForAFreshKeyWhenNotRedirected) {
  ScriptedDriver driver;
  driver.type("k");
  EXPECT_EQ(1, run(
                   driver, +[] {
                     printText("done", Ending::Line);
                     // Keys typed before the stop must not answer its wait.
                     platform::machine().keyboard.pushChar('q');
                     stopWithNotice("Input past end of file");
                   }));
  std::smatch match;
  std::string notice = rowOf(3);
  ASSERT_TRUE(std::regex_match(notice, match, kNotice)) << notice;
  EXPECT_EQ("Input past end of file", match[1].str());
  EXPECT_EQ("", rowOf(4));
  EXPECT_EQ("Hit any key to return to system", rowOf(5));
  EXPECT_EQ(1u, countOf(driver.transcript, "Hit any key to return to system"));
  // Shows that the k from the script ended the wait; had the earlier q been accepted, the k would
  // be left over.
  EXPECT_EQ(0u, driver.remainingEvents());
  EXPECT_FALSE(driver.exhausted);
}

// Over a screen full of text the notice, its empty lines and the key line
// stand on clean rows: no fragment of the old text reads as part of them.
TEST(Console, StopNoticeOverTextStandsOnCleanRows) {
  for (const NoticeCase& c : kNoticeCases) {
    SCOPED_TRACE(std::string(c.message) + (c.afterCompletedLine ? " after a line" : " mid-line"));
    currentNotice = &c;
    ScriptedDriver driver;
    driver.type("k");
    EXPECT_EQ(1, run(
                     driver, +[] {
                       // Each row is placed by setCursor and filled exactly to column 80. Row 24
                       // does not scroll, because a wrap happens when the next character comes and
                       // not when the row is full.
                       for (int row = 1; row <= 24; ++row) {
                         setCursor(row, 1);
                         printText(std::string(80, 'x'));
                       }
                       setCursor(1, 1);
                       printText("done",
                                 currentNotice->afterCompletedLine ? Ending::Line : Ending::Stay);
                       stopWithNotice(currentNotice->message, currentNotice->kind);
                     }));
    // A completed line keeps the old text to its right, but a line still open when the program
    // stops has the rest of its row blanked.
    EXPECT_EQ(c.afterCompletedLine ? "done" + std::string(76, 'x') : "done", rowOf(1));
    for (int row = 2; row < c.noticeRow; ++row) EXPECT_EQ("", rowOf(row)) << "row " << row;
    std::smatch match;
    std::string notice = rowOf(c.noticeRow);
    ASSERT_TRUE(std::regex_match(notice, match, kNotice)) << notice;
    EXPECT_EQ(c.message, match[1].str());
    EXPECT_EQ("", rowOf(c.noticeRow + 1));
    EXPECT_EQ("Hit any key to return to system", rowOf(c.noticeRow + 2));
    // Below the notice the old screen is left as it was.
    EXPECT_EQ(std::string(80, 'x'), rowOf(c.noticeRow + 4));
  }
}

// A prompt shown again at the same place shows only what is typed now, in
// both forms of the line's end; a row's text left of the prompt stays.
TEST(Console, PromptAskedAgainAtItsPlaceShowsOnlyTheNewAnswer) {
  for (AfterEnter after : {AfterEnter::KeepLine, AfterEnter::LineBreak}) {
    ScriptedDriver driver;
    driver.type("12345\n7\n");
    currentAfter = after;
    EXPECT_EQ(0, run(
                     driver, +[] {
                       setCursor(5, 1);
                       printText(std::string(80, 'x'));
                       setCursor(5, 3);
                       inputLine("N", PromptForm::Question, currentAfter, {&answer});
                       setCursor(5, 3);
                       // Without the blanking of the row's rest, the 7 would replace just the
                       // first digit of 12345 and the row would read "N? 72345".
                       inputLine("N", PromptForm::Question, currentAfter, {&answer});
                     }));
    EXPECT_EQ(7, answer);
    EXPECT_EQ("xxN? 7", rowOf(5));
  }
}

TEST(Console, StopClosesFilesWithTheirRecordsWritten) {
  ScratchDir dir;
  ScriptedDriver driver;
  driver.redirected(true);
  EXPECT_EQ(1, runProgram(driver, nullptr, "Tollan  ", [](Files& files) {
              files.openFile("OUT.DAT", FileMode::Output, 4);
              files.writeList(4, {std::int16_t{1}, 2.5f});
              // Leaves the last record without a line end, and the body never closes the file. The
              // three characters "  7" must still reach it when the stop leaves the body.
              files.writeTemplate(4, "###", {std::int16_t{7}}, Ending::Stay);
              stopWithNotice("STOP", StopKind::Halt);
            }));
  EXPECT_EQ("1,2.5\r\n  7", dir.read("OUT.DAT"));
}

struct InterruptCase {
  const char* what;
  void (*wait)();
};
// The waitKey case needs the readKey in between: the 1 stays in the buffer after the first wait
// and would end the second at once, before the interrupt came.
const InterruptCase kInterruptCases[] = {
    {"inputLine", [] { inputLine(">", PromptForm::Plain, AfterEnter::LineBreak, {&answerText}); }},
    {"waitKey",
     [] {
       waitKey();
       readKey();
       waitKey();
     }},
};
const InterruptCase* currentInterrupt = nullptr;

TEST(Console, InterruptEndsWithStatus130AndFlushedFiles) {
  for (const InterruptCase& c : kInterruptCases) {
    SCOPED_TRACE(c.what);
    currentInterrupt = &c;
    ScratchDir dir;
    ScriptedDriver driver;
    // Four events: the 1, the interrupt, the 2 and Enter. Each body uses the first two, so two
    // remain, which shows that nothing was read after the interrupt. The status is 128 plus 2, the
    // number of SIGINT.
    driver.type("1").interrupt().type("2\n");
    EXPECT_EQ(130, runProgram(driver, nullptr, "Tollan  ", [](Files& files) {
                files.openFile("R.DAT", FileMode::Output, 4);
                files.writeList(4, {std::int16_t{19}});
                files.writeTemplate(4, "###", {std::int16_t{7}}, Ending::Stay);
                currentInterrupt->wait();
              }));
    EXPECT_EQ("19\r\n  7", dir.read("R.DAT"));
    EXPECT_EQ(0u, countOf(driver.transcript, " in module "));
    EXPECT_EQ(2u, driver.remainingEvents());
  }
}

}  // namespace
}  // namespace common
