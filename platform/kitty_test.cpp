#include "platform/kitty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

TEST(Kitty, Base64) {
  EXPECT_EQ("", base64(""));
  EXPECT_EQ("Zg==", base64("f"));
  EXPECT_EQ("Zm8=", base64("fo"));
  EXPECT_EQ("Zm9v", base64("foo"));
  EXPECT_EQ("Zm9vYmFy", base64("foobar"));
  EXPECT_EQ("AAAA", base64(std::string(3, '\0')));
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

TEST(Kitty, LargePictureIsSentInChunksOf4096) {
  // 3072 bytes make 4096 base64 characters: one byte more needs a second chunk.
  for (std::size_t bytes : {3072u, 3073u, 6144u, 7000u}) {
    SCOPED_TRACE(bytes);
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
    EXPECT_EQ((data.size() + 4095) / 4096,
              static_cast<std::size_t>(std::count(out.begin(), out.end(), '\\')));
  }
}

}  // namespace
}  // namespace platform
