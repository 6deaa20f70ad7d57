#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace platform {

// What a terminal said about itself in answer to the queries below.
struct TerminalAnswers {
  int attributeAnswers = 0;  // answers to the primary device attributes query seen so far
  bool sixel = false;        // attribute 4 in an answer: the terminal draws sixel images
  int cellWidth = 0;         // the size of a character cell in pixels, 0 when unknown
  int cellHeight = 0;
  int graphicsWidth = 0;  // the largest sixel image it shows, 0 when it did not say
  int graphicsHeight = 0;
  bool kitty = false;  // "OK" to the query of kittyQuery: it takes images in kitty's protocol
};

// Asks for the primary device attributes (DA1), which every terminal answers.
inline constexpr std::string_view kAskAttributes = "\x1b[c";
// For a terminal that draws sixel images: the largest image it shows and, when
// asked for, the size of its cells, ended by DA1, which it answers after them.
std::string sixelQueries(bool askCellSize);

// The cell size, ended by DA1.
inline constexpr std::string_view kAskCellSize = "\x1b[16t\x1b[c";

// Separates the answers of the terminal from the keys typed at it, which
// arrive on the same input: the answers (control sequences, and the APC
// strings of kitty's graphics protocol) are taken apart into TerminalAnswers
// and every other byte is given back in order. A sequence that may still
// become an answer is held until it is complete.
class AnswerFilter {
 public:
  // The bytes that are not part of an answer.
  std::string feed(std::string_view bytes);
  // Gives up a sequence begun: its bytes are typed keys after all.
  std::string flush();
  bool holding() const { return !held_.empty(); }
  const TerminalAnswers& answers() const { return answers_; }

 private:
  // Records an answer; false when the sequence is none.
  bool take(const std::string& sequence);
  // Records an answer of the graphics protocol (ESC _ G ... ESC \); false when it is none.
  bool takeGraphics(std::string_view body);
  std::string held_;
  TerminalAnswers answers_;
};

// Reads `in` until `filter` has seen `attributeAnswers` answers to DA1 or
// `limit` has passed, whichever comes first; every byte that is not an answer
// is appended to `typed`. False after the limit, or when the input ended.
bool awaitAnswers(int in, AnswerFilter& filter, int attributeAnswers,
                  std::chrono::milliseconds limit, std::string& typed);

// The cell size from the window size the kernel keeps for a terminal
// (TIOCGWINSZ), when the terminal set its pixel size there; 0 x 0 otherwise.
struct CellPixels {
  int width = 0;
  int height = 0;
  bool operator==(const CellPixels&) const = default;
};
CellPixels cellPixels(int columns, int rows, int pixelWidth, int pixelHeight);

// Typed bytes as the keys the terminal library would have reported: an escape
// sequence that `keyCode` knows (it returns the key code, or 0) is that key,
// UTF-8 is decoded, and every other byte is a character of its own.
std::vector<TerminalKey> typedKeys(std::string_view bytes,
                                   const std::function<int(const std::string&)>& keyCode);

}  // namespace platform
