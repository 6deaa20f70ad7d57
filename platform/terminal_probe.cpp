#include "platform/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/kitty.h"

namespace platform {
namespace {

constexpr char kEscape = '\x1b';
// No answer is longer; a longer sequence is no answer.
constexpr std::size_t kLongestAnswer = 64;
// An answer of the graphics protocol may carry an error message.
constexpr std::size_t kLongestGraphicsAnswer = 512;
// Parameters beyond this are no size any terminal reports.
constexpr int kLargestParameter = 1 << 20;
// The longest escape sequence of a key that typedKeys looks up.
constexpr std::size_t kLongestKeySequence = 8;

bool isParameterByte(char c) { return c >= 0x20 && c <= 0x3F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of "1;22;333"; false when there is anything else.
bool parameters(std::string_view text, std::vector<int>& out) {
  // Starts with one zero, so empty text gives {0} and "1;;3" gives {1, 0, 3}.
  out.assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Capping after each digit keeps the next multiplication by ten within int, however long the
      // number is.
      out.back() = std::min(out.back() * 10 + (c - '0'), kLargestParameter);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// The attributes query goes last because awaitAnswers counts only its answers: once that one is
// in, a terminal that replies in order has dealt with the others.
std::string sixelQueries(bool askCellSize) {
  std::string queries = "\x1b[?2;1;0S";
  if (askCellSize) queries += "\x1b[16t";
  queries += kAskAttributes;
  return queries;
}

std::string AnswerFilter::feed(std::string_view bytes) {
  std::string typed;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (held_.empty()) {
      if (c == kEscape) {
        held_ = c;
      } else {
        typed += c;
      }
      continue;
    }
    if (held_.size() >= 2 && held_[1] == '_') {
      // An APC string runs to ESC \; the graphics protocol's begin with G.
      const bool graphics = held_.size() == 2 ? c == 'G' : true;
      if (graphics && held_.size() < kLongestGraphicsAnswer) {
        held_ += c;
        if (held_.size() >= 5 && held_[held_.size() - 2] == kEscape && c == '\\') {
          if (!takeGraphics(std::string_view(held_).substr(3, held_.size() - 5))) typed += held_;
          held_.clear();
        }
        continue;
      }
      typed += flush();
      --i;
      continue;
    }
    const bool fits = held_.size() < kLongestAnswer;
    if (held_.size() == 1 && (c == '[' || c == '_')) {
      held_ += c;
    } else if (held_.size() >= 2 && isParameterByte(c) && fits) {
      held_ += c;
    } else if (held_.size() >= 2 && isFinalByte(c)) {
      held_ += c;
      if (!take(held_)) typed += held_;
      held_.clear();
    } else {
      // Not the sequence of an answer: it was typed, and this byte starts afresh.
      typed += flush();
      --i;
    }
  }
  return typed;
}

std::string AnswerFilter::flush() {
  std::string typed;
  typed.swap(held_);
  return typed;
}

// Needs a whole sequence of ESC, [ and a final byte, at least three bytes, or the body length
// below would wrap. For ESC [ ? 62 ; 4 c the body is "62;4" once the question mark is off, and the
// 4 sets sixel.
bool AnswerFilter::take(const std::string& sequence) {
  const char final = sequence.back();
  std::string_view body(sequence);
  body = body.substr(2, body.size() - 3);
  const bool isPrivate = !body.empty() && body.front() == '?';
  if (isPrivate) body.remove_prefix(1);
  std::vector<int> p;
  const bool numbers = parameters(body, p);
  if (numbers && isPrivate && final == 'c') {
    ++answers_.attributeAnswers;
    // The first number is the terminal's class; the attributes follow it.
    for (std::size_t k = 1; k < p.size(); ++k) answers_.sixel = answers_.sixel || p[k] == 4;
    return true;
  }
  if (numbers && isPrivate && final == 'S') {
    // Only a successful reply with both sizes is recorded; other replies of this form are
    // swallowed too, so that they never become keys.
    if (p.size() == 4 && p[0] == 2 && p[1] == 0) {
      answers_.graphicsWidth = p[2];
      answers_.graphicsHeight = p[3];
    }
    return true;
  }
  if (numbers && !isPrivate && final == 't' && p.size() == 3 && p[0] == 6) {
    // Height comes before width: 6;20;10 means cells 10 wide and 20 high.
    answers_.cellHeight = p[1];
    answers_.cellWidth = p[2];
    return true;
  }
  return false;
}

bool AnswerFilter::takeGraphics(std::string_view body) {
  // "i=31;OK", or "i=31;ENOTSUPPORTED:..." from a terminal that knows the
  // protocol but cannot take the image: the keys name the query's image.
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return false;
  const std::string ours = "i=" + std::to_string(kKittyImageId);
  bool named = false;
  for (std::string_view keys = body.substr(0, semicolon); !keys.empty();) {
    const std::size_t comma = std::min(keys.find(','), keys.size());
    named = named || keys.substr(0, comma) == ours;
    keys.remove_prefix(std::min(comma + 1, keys.size()));
  }
  if (!named) return false;
  if (body.substr(semicolon + 1) == "OK") answers_.kitty = true;
  return true;
}

// attributeAnswers is the total since the filter was made, not the number still awaited. Typed
// bytes are added to typed even when the result is false, so the caller must still use them.
bool awaitAnswers(int in, AnswerFilter& filter, int attributeAnswers,
                  std::chrono::milliseconds limit, std::string& typed) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  while (filter.answers().attributeAnswers < attributeAnswers) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd input{in, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout goes back to the deadline check, which ends the wait.
    if (ready <= 0) continue;
    char buffer[256];
    const ssize_t count = ::read(in, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // End of input or a read error: no answer can come, so the remaining time is not waited out.
    if (count <= 0) return false;
    typed += filter.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  }
  return true;
}

CellPixels cellPixels(int columns, int rows, int pixelWidth, int pixelHeight) {
  // Rules out division by zero and cells of less than one pixel, including a terminal that reports
  // its pixel size as zero.
  if (columns <= 0 || rows <= 0 || pixelWidth < columns || pixelHeight < rows) return {};
  // Some terminals count their inner border in, a few pixels less than a cell.
  return {pixelWidth / columns, pixelHeight / rows};
}

std::vector<TerminalKey> typedKeys(std::string_view bytes,
                                   const std::function<int(const std::string&)>& keyCode) {
  std::vector<TerminalKey> keys;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead == static_cast<unsigned char>(kEscape)) {
      std::size_t length = std::min(kLongestKeySequence, bytes.size() - i);
      int code = 0;
      // The longest match wins, so a key whose sequence begins with another key's is not cut
      // short. Stopping at two bytes leaves a lone escape as a plain character.
      for (; length >= 2; --length) {
        code = keyCode(std::string(bytes.substr(i, length)));
        if (code > 0) break;
      }
      if (code > 0) {
        keys.push_back({true, static_cast<std::uint32_t>(code)});
        i += length;
        continue;
      }
    }
    // UTF-8: the lead byte tells how many continuation bytes follow.
    const std::size_t extra = lead >= 0xF0 && lead < 0xF5   ? 3
                              : lead >= 0xE0 && lead < 0xF0 ? 2
                              : lead >= 0xC2 && lead < 0xE0 ? 1
                                                            : 0;
    // Keeps the payload bits of the lead byte; each continuation byte adds six more. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    char32_t value = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : lead & 0x1Fu;
    bool whole = extra > 0 && i + extra < bytes.size();
    for (std::size_t k = 1; whole && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      whole = (next & 0xC0) == 0x80;
      value = value << 6 | (next & 0x3Fu);
    }
    if (whole) {
      keys.push_back({false, static_cast<std::uint32_t>(value)});
      i += extra + 1;
    } else {
      // ASCII, or a byte of a broken or cut-off character. Only this byte is consumed, so the ones
      // after it are decoded on their own.
      keys.push_back({false, lead});
      ++i;
    }
  }
  return keys;
}

}  // namespace platform
