/*
 * Checks how a terminal's answers are sifted from typed bytes, how long a reader waits for them,
 * and how the bytes left over become keys. The filter tests feed strings straight into an
 * AnswerFilter and look at the bytes given back, at whether anything is still held, and at the
 * answers recorded. The AwaitAnswers tests send such bytes through a pipe, so that the poll and
 * read loop runs on a real descriptor. The last two tests cover plain functions, with a small map
 * standing in for the terminal's key table.
 */
#include "platform/terminal_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

namespace platform {
namespace {

// DA1 has to end each string: awaitAnswers counts only its answers, so anything asked after it
// could still be on its way when the wait ends.
TEST(TerminalProbe, Queries) {
  EXPECT_EQ("\x1b[c", kAskAttributes);
  EXPECT_EQ("\x1b[?2;1;0S\x1b[c", sixelQueries(false));
  EXPECT_EQ("\x1b[?2;1;0S\x1b[16t\x1b[c", sixelQueries(true));
}

TEST(TerminalProbe, AnswersAreTakenOutOfTheTypedBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string typed;
    // Filled by position, so a change to the field order in TerminalAnswers changes what these
    // rows mean. A cell report names the height first: "6;20;10" is cellWidth 10 and cellHeight
    // 20.
    TerminalAnswers answers;
  } cases[] = {
      {"a sixel terminal", "\x1b[?63;1;2;4;6;9;15;16;22;28c", "", {1, true}},
      {"a VT100", "\x1b[?1;2c", "", {1, false}},
      {"class 4 is no attribute", "\x1b[?4;6c", "", {1, false}},
      {"keys around an answer", "ab\x1b[?62;4cz", "abz", {1, true}},
      {"two answers", "\x1b[?1;2c\x1b[?64;4c", "", {2, true}},
      {"cell size", "\x1b[6;20;10t", "", {0, false, 10, 20}},
      {"largest image", "\x1b[?2;0;800;480S", "", {0, false, 0, 0, 800, 480}},
      {"largest image refused", "\x1b[?2;3;0;0S", "", {}},
      {"colour registers", "\x1b[?1;0;1024S", "", {}},
      {"cursor key", "\x1b[A", "\x1b[A", {}},
      {"editing key", "\x1b[6~", "\x1b[6~", {}},
      {"function key", "\x1bOP", "\x1bOP", {}},
      {"escape and a letter", "\x1bx", "\x1bx", {}},
      {"escape before an answer", "\x1b\x1b[?1;2c", "\x1b", {1, false}},
      {"window size is not asked", "\x1b[4;500;800t", "\x1b[4;500;800t", {}},
      {"too long", "\x1b[" + std::string(70, '1') + "c", "\x1b[" + std::string(70, '1') + "c", {}},
      {"a control byte inside", "\x1b[?6\r", "\x1b[?6\r", {}},
      {"kitty's answers", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "", {1, false, 0, 0, 0, 0, true}},
      {"keys around kitty's answer", "a\x1b_Gi=31;OK\x1b\\b", "ab", {0, false, 0, 0, 0, 0, true}},
      {"the protocol known, the image refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", "", {}},
      {"another image's answer", "\x1b_Gi=7;OK\x1b\\", "\x1b_Gi=7;OK\x1b\\", {}},
      {"image 310 is not 31", "\x1b_Gi=310;OK\x1b\\", "\x1b_Gi=310;OK\x1b\\", {}},
      {"keys of its own after an answer",
       "\x1b_Gq=1,i=31;OK\x1b\\x",
       "x",
       {0, false, 0, 0, 0, 0, true}},
      {"alt and underscore", "\x1b_x", "\x1b_x", {}},
      {"too long for the protocol",
       "\x1b_G" + std::string(600, 'i') + "\x1b\\",
       "\x1b_G" + std::string(600, 'i') + "\x1b\\",
       {}},
  };
  for (const Case& c : cases) {
    // Answers add up over the life of a filter, so each case needs a fresh one.
    AnswerFilter filter;
    // In the case of 70 digits the filter holds 64 bytes (ESC, [ and 62 digits), gives them up at
    // the next digit and passes the other 8 digits and the c straight through, so the input comes
    // back unchanged.
    EXPECT_EQ(c.typed, filter.feed(c.bytes)) << c.what;
    EXPECT_FALSE(filter.holding()) << c.what;
    const TerminalAnswers& a = filter.answers();
    EXPECT_EQ(c.answers.attributeAnswers, a.attributeAnswers) << c.what;
    EXPECT_EQ(c.answers.sixel, a.sixel) << c.what;
    EXPECT_EQ(c.answers.cellWidth, a.cellWidth) << c.what;
    EXPECT_EQ(c.answers.cellHeight, a.cellHeight) << c.what;
    EXPECT_EQ(c.answers.graphicsWidth, a.graphicsWidth) << c.what;
    EXPECT_EQ(c.answers.graphicsHeight, a.graphicsHeight) << c.what;
    EXPECT_EQ(c.answers.kitty, a.kitty) << c.what;
  }
}

TEST(TerminalProbe, KittysAnswerSplitAcrossReadsIsHeld) {
  AnswerFilter filter;
  EXPECT_EQ("", filter.feed("\x1b_Gi=3"));
  EXPECT_TRUE(filter.holding());
  // The string ends only at ESC followed by a backslash, so an ESC at the end of a read must stay
  // held with the rest.
  EXPECT_EQ("", filter.feed("1;OK\x1b"));
  EXPECT_TRUE(filter.holding());
  // The backslash completes kitty's answer, and the same call goes on to take the DA1 answer
  // behind it.
  EXPECT_EQ("", filter.feed("\\\x1b[?62;c"));
  EXPECT_FALSE(filter.holding());
  EXPECT_TRUE(filter.answers().kitty);
  EXPECT_EQ(1, filter.answers().attributeAnswers);
}

TEST(TerminalProbe, AnAnswerSplitAcrossReadsIsHeld) {
  AnswerFilter filter;
  EXPECT_EQ("k", filter.feed("k\x1b[?6"));
  EXPECT_TRUE(filter.holding());
  EXPECT_EQ(0, filter.answers().attributeAnswers);
  // The pieces join to "63;4": the first number is the class and is skipped, and the 4 after it
  // sets sixel.
  EXPECT_EQ("", filter.feed("3;4"));
  EXPECT_EQ("", filter.feed("c"));
  EXPECT_FALSE(filter.holding());
  EXPECT_EQ(1, filter.answers().attributeAnswers);
  EXPECT_TRUE(filter.answers().sixel);

  // Escape typed alone stays held until it is given up.
  EXPECT_EQ("", filter.feed("\x1b"));
  EXPECT_EQ("\x1b", filter.flush());
  EXPECT_FALSE(filter.holding());
  // flush leaves nothing held, so a second call has nothing to give back.
  EXPECT_EQ("", filter.flush());
}

// A pipe stands in for the terminal's input.
class AwaitAnswers : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, ::pipe(pipe_)); }
  void TearDown() override {
    for (int fd : pipe_) {
      // A descriptor is -1 when the pipe was never made or endInput has already closed it.
      if (fd >= 0) ::close(fd);
    }
  }
  void type(const std::string& bytes) {
    // The tests write a few dozen bytes at most, which a pipe buffers, so the write returns before
    // anyone reads.
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(pipe_[1], bytes.data(), bytes.size()));
  }
  void endInput() {
    ::close(pipe_[1]);
    // Keeps TearDown from closing the same number twice.
    pipe_[1] = -1;
  }
  int in() const { return pipe_[0]; }

 private:
  int pipe_[2] = {-1, -1};
};

TEST_F(AwaitAnswers, ReturnsOnTheAnswerWithTheKeysAroundIt) {
  type("2\r\x1b[?63;4c\x1b[A");
  AnswerFilter filter;
  std::string typed;
  EXPECT_TRUE(awaitAnswers(in(), filter, 1, std::chrono::seconds(10), typed));
  // One read brings in the whole input, so the cursor key behind the answer is given back too,
  // although that answer ends the wait.
  EXPECT_EQ("2\r\x1b[A", typed);
  EXPECT_TRUE(filter.answers().sixel);
}

TEST_F(AwaitAnswers, WaitsForAsManyAnswersAsAsked) {
  type("\x1b[?1;2c");
  AnswerFilter filter;
  std::string typed;
  EXPECT_TRUE(awaitAnswers(in(), filter, 1, std::chrono::seconds(10), typed));
  type("\x1b[?2;0;640;480S\x1b[?1;2c");
  // The count is the filter's running total, not the number of new answers: asking for 1 again
  // would return true at once and leave the second batch unread.
  EXPECT_TRUE(awaitAnswers(in(), filter, 2, std::chrono::seconds(10), typed));
  EXPECT_EQ("", typed);
  EXPECT_EQ(640, filter.answers().graphicsWidth);
}

TEST_F(AwaitAnswers, GivesUpWithoutAnAnswer) {
  type("abc\x1b[?6");
  AnswerFilter filter;
  std::string typed;
  // No more input comes, so poll runs into the limit; what was typed before that is still handed
  // over.
  EXPECT_FALSE(awaitAnswers(in(), filter, 1, std::chrono::milliseconds(20), typed));
  EXPECT_EQ("abc", typed);
  // The beginning of a late answer stays held for the reads after.
  EXPECT_TRUE(filter.holding());
  EXPECT_EQ("", filter.feed("2;4c"));
  EXPECT_EQ(1, filter.answers().attributeAnswers);
}

TEST_F(AwaitAnswers, EndOfInputEndsTheWait) {
  type("q");
  endInput();
  AnswerFilter filter;
  std::string typed;
  // With the writing end closed, read returns 0 once the q is consumed, and the wait ends without
  // using up its ten seconds.
  EXPECT_FALSE(awaitAnswers(in(), filter, 1, std::chrono::seconds(10), typed));
  EXPECT_EQ("q", typed);
}

TEST(TerminalProbe, CellPixelsFromTheWindowSize) {
  struct Case {
    int columns, rows, width, height;
    CellPixels cell;
  } cases[] = {
      {80, 25, 800, 500, {10, 20}},
      // xterm counts its inner border of two pixels a side in.
      {80, 25, 484, 329, {6, 13}},
      {160, 50, 1284, 904, {8, 18}},
      {80, 25, 0, 0, {}},
      {80, 25, 800, 0, {}},
      {80, 25, 40, 500, {}},
      {0, 0, 800, 500, {}},
  };
  // Whole division drops the border: 484 / 80 is 6 and 329 / 25 is 13, each with 4 pixels over. A
  // width of 40 for 80 columns would make a cell narrower than a pixel and gives 0 x 0, and zero
  // columns are refused before the division.
  for (const Case& c : cases) {
    EXPECT_EQ(c.cell, cellPixels(c.columns, c.rows, c.width, c.height))
        << c.columns << " x " << c.rows << ", " << c.width << " x " << c.height;
  }
}

TEST(TerminalProbe, TypedBytesBecomeKeys) {
  const std::map<std::string, int> known = {{"\x1b[A", 259}, {"\x1bOP", 265}, {"\x1b[6~", 338}};
  auto keyCode = [&](const std::string& sequence) {
    auto found = known.find(sequence);
    // typedKeys tries up to 8 bytes from an escape and shortens them until the code is above 0. In
    // "known sequences" it starts with 8 bytes and gets down to ESC [ A, which leaves the b as a
    // character.
    return found == known.end() ? 0 : found->second;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<bool, std::uint32_t>> keys;
  } cases[] = {
      {"characters", "a2\r", {{false, 'a'}, {false, '2'}, {false, '\r'}}},
      {"known sequences",
       "\x1b[Ab\x1bOP\x1b[6~",
       {{true, 259}, {false, 'b'}, {true, 265}, {true, 338}}},
      {"escape alone", "\x1b", {{false, 0x1B}}},
      {"unknown sequence", "\x1b[Z", {{false, 0x1B}, {false, '['}, {false, 'Z'}}},
      {"two-byte UTF-8", "\xC3\xA9", {{false, 0xE9}}},
      {"three-byte UTF-8", "\xE2\x82\xAC!", {{false, 0x20AC}, {false, '!'}}},
      {"cut UTF-8", "\xC3", {{false, 0xC3}}},
      {"bad continuation", "\xC3x", {{false, 0xC3}, {false, 'x'}}},
  };
  // C3 A9 decodes as 3 << 6 | 0x29 = 0xE9. When a continuation byte is absent or wrong, the lead
  // byte stands alone and the next byte is decoded afresh, as in "bad continuation".
  for (const Case& c : cases) {
    std::vector<std::pair<bool, std::uint32_t>> got;
    for (const TerminalKey& key : typedKeys(c.bytes, keyCode))
      got.emplace_back(key.isKeyCode, key.value);
    EXPECT_EQ(c.keys, got) << c.what;
  }
}

}  // namespace
}  // namespace platform
