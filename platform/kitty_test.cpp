/*
 * Checks the kitty commands byte for byte: the base64 text, the query and delete strings, and
 * pictures sent whole or in chunks. One test goes the other way, decoding a command's payload and
 * reading the PNG back to compare its size and pixels.
 */
#include "platform/kitty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "tests/support/base64.h"
#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

TEST(Kitty, Base64) {
  EXPECT_EQ("", base64(""));
  EXPECT_EQ("Zg==", base64("f"));
  EXPECT_EQ("Zm8=", base64("fo"));
  EXPECT_EQ("Zm9v", base64("foo"));
  EXPECT_EQ("Zm9vYmFy", base64("foobar"));
  EXPECT_EQ("AAAA", base64(std::string(3, '\0')));
  // Digits 63, 62 and 60 reach the end of the alphabet, and bytes above 0x7F would spoil the group
  // if they were sign-extended.
  EXPECT_EQ("/+8=", base64("\xff\xef"));
}

TEST(Kitty, QueryAndDelete) {
  EXPECT_EQ("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", kittyQuery());
  EXPECT_EQ("\x1b_Ga=d,d=I,q=2,i=31\x1b\\", kittyDelete(31));
}

TEST(Kitty, SmallPictureIsOneChunk) {
  std::string out = "before";
  encodeKitty("foobar", 31, out);
  EXPECT_EQ("before\x1b_Ga=T,f=100,q=2,C=1,i=31,m=0;Zm9vYmFy\x1b\\", out);
  std::string none;
  encodeKitty("", 31, none);
  EXPECT_EQ("", none);
}

TEST(Kitty, SmallPictureReadsBackFromItsCommand) {
  testing_support::ScratchDir dir;
  const std::uint8_t pixels[] = {12, 10, 14, 0, 7, 15};
  const std::string png = encodePng(pixels, 3, 2);
  ASSERT_FALSE(png.empty());
  std::string out;
  encodeKitty(png, kKittyImageId, out);
  const std::string head = "\x1b_Ga=T,f=100,q=2,C=1,i=31,m=0;";
  // Searching backwards from position 0 can match only there, which makes this a prefix test.
  ASSERT_EQ(0u, out.rfind(head, 0)) << out;
  ASSERT_TRUE(out.ends_with("\x1b\\"));
  // The 2 is the length of the closing ESC and backslash.
  const std::string payload = out.substr(head.size(), out.size() - head.size() - 2);
  const std::optional<std::string> bytes = testing_support::fromBase64(payload);
  ASSERT_TRUE(bytes);
  dir.write("small.png", *bytes);
  const std::optional<IndexedPicture> back = readPngPicture("small.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(3, back->width);
  EXPECT_EQ(2, back->height);
  EXPECT_EQ(std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)), back->pixels);
}

TEST(Kitty, LargePictureIsSentInChunksOf4096) {
  // 3072 bytes make 4096 base64 characters: one byte more needs a second chunk.
  for (std::size_t bytes : {3072u, 3073u, 6144u, 7000u}) {
    SCOPED_TRACE(bytes);
    // The bytes need not be a PNG, since encodeKitty never looks inside them.
    const std::string png(bytes, 'x');
    std::string out;
    encodeKitty(png, 31, out);
    const std::string data = base64(png);
    std::string expected = "\x1b_Ga=T,f=100,q=2,C=1,i=31,";
    for (std::size_t at = 0; at < data.size(); at += 4096) {
      if (at > 0) expected += "\x1b_G";
      expected += at + 4096 < data.size() ? "m=1;" : "m=0;";
      expected += data.substr(at, 4096) + "\x1b\\";
    }
    EXPECT_EQ(expected, out);
    // Base64 has no backslash, so each one counted closes a chunk; 3073 bytes make 4100 characters
    // and thus two chunks.
    EXPECT_EQ((data.size() + 4095) / 4096,
              static_cast<std::size_t>(std::count(out.begin(), out.end(), '\\')));
  }
}

}  // namespace
}  // namespace platform
