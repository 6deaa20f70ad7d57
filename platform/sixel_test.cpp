/*
 * Tests the sixel encoder in two ways. Small pictures are compared byte for byte with output
 * written by hand, which pins down the run lengths and the order of colours. A full screen is
 * instead read back by a small decoder and compared pixel by pixel with the picture that went in.
 * The layout of the image within the terminal is checked separately.
 */
#include "platform/sixel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace platform {
namespace {

constexpr const char* kStart = "\x1bP9;1;0q\"1;1;";
// Each entry is the colour's number, a 2 for RGB, then red, green and blue in percent.
constexpr const char* kPalette =
    "#0;2;0;0;0#1;2;0;0;67#2;2;0;67;0#3;2;0;67;67#4;2;67;0;0#5;2;67;0;67#6;2;67;33;0"
    "#7;2;67;67;67#8;2;33;33;33#9;2;33;33;100#10;2;33;100;33#11;2;33;100;100"
    "#12;2;100;33;33#13;2;100;33;100#14;2;100;100;33#15;2;100;100;100";
constexpr const char* kEnd = "\x1b\\";

// encodeSixel appends, so each call starts from an empty string.
std::string encoded(const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::string out;
  encodeSixel(pixels.data(), width, height, out);
  return out;
}

// The bytes of a picture of the given size with `bands` as its body.
std::string image(int width, int height, const std::string& bands) {
  return kStart + std::to_string(width) + ";" + std::to_string(height) + kPalette + bands + kEnd;
}

TEST(Sixel, OnePixelOfEachColour) {
  // The sixel '@' is '?' plus 1: only the lowest bit is set, which is the top row of the band.
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(image(1, 1, "#" + std::to_string(colour) + "@"),
              encoded({static_cast<std::uint8_t>(colour)}, 1, 1))
        << colour;
  }
}

// A sixel is '?' plus its column's bits, the top row lowest. In "bits of two colours" each colour
// has three pixels, so 2, the lower index, paints all six rows: 63 + 63 is '~'. Colour 4 then
// covers rows 0, 2 and 4: 63 + 1 + 4 + 16 is 'T'.
TEST(Sixel, SmallPictures) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::uint8_t> pixels;
    // Only what stands between the palette and the closing bytes; image() adds the rest.
    const char* bands;
  } cases[] = {
      // A column: one bit per row of the band. The commonest colour (the
      // first of equals) paints it all, each other one its own row over it.
      {"two rows", 1, 2, {12, 10}, "#10B$#12@"},
      {"six rows", 1, 6, {1, 1, 1, 1, 1, 1}, "#1~"},
      {"a second band", 1, 7, {1, 1, 1, 1, 1, 1, 1}, "#1~-#1@"},
      {"bits of two colours", 1, 6, {4, 2, 4, 2, 4, 2}, "#2~$#4T"},
      // Runs of four and more are counted; shorter ones are written out.
      {"a run of three", 3, 1, {7, 7, 7}, "#7@@@"},
      {"a run of four", 4, 1, {7, 7, 7, 7}, "#7!4@"},
      {"a run of ten", 10, 1, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, "#7!10@"},
      // Empty sixels at the end of a colour's row are left out, not inside it.
      {"trailing empties", 5, 1, {7, 0, 0, 0, 0}, "#0!5@$#7@"},
      {"inner empties", 6, 1, {9, 0, 0, 0, 0, 9}, "#0!6@$#9@!4?@"},
      {"indices above 15 wrap", 2, 1, {0x1C, 12}, "#12@@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image(c.width, c.height, c.bands), encoded(c.pixels, c.width, c.height)) << c.what;
  }
}

// Worked through for 120 x 25 cells of 6 x 13: the room is 720 x 312 pixels, the picture 570 x
// 312. That is 95 columns wide, and half of the 25 left over, rounded down, puts it at cell 12.
// With a largest image given, the centring still uses all the terminal's columns.
TEST(Sixel, LayoutInTheTerminal) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    PictureSize largest;
    SixelLayout layout;
  } cases[] = {
      // 800 x 500 pixels less the last row: 640 x 480, centred from cell 8.
      {80, 25, 10, 20, {}, {{640, 480}, 8}},
      {80, 25, 10, 20, {800, 500}, {{640, 480}, 8}},
      // 8 x 16 cells: a flatter picture that fills the width.
      {80, 25, 8, 16, {}, {{640, 384}, 0}},
      {160, 50, 10, 20, {}, {{1280, 960}, 16}},
      // The terminal shows no larger image than it said.
      {160, 50, 10, 20, {1000, 1000}, {{640, 480}, 48}},
      // Small cells shrink the picture.
      {80, 25, 6, 13, {}, {{480, 312}, 0}},
      {81, 25, 6, 13, {}, {{486, 312}, 0}},
      {120, 25, 6, 13, {}, {{570, 312}, 12}},
      {80, 25, 0, 0, {}, {}},
      {80, 1, 10, 20, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.layout, sixelLayout(c.columns, c.rows, c.cellWidth, c.cellHeight, c.largest))
        << c.columns << " x " << c.rows << " cells of " << c.cellWidth << " x " << c.cellHeight;
  }
}

// The null pixels must not be touched, and text already in the output must stay.
TEST(Sixel, EmptyPictureWritesNothing) {
  std::string out = "kept";
  encodeSixel(nullptr, 0, 10, out);
  encodeSixel(nullptr, 10, 0, out);
  EXPECT_EQ("kept", out);
}

// A sixel image read back: its size, palette and pixels, and how often each
// pixel was painted.
struct Decoded {
  int width = 0;
  int height = 0;
  std::map<int, std::uint32_t> palette;
  std::vector<int> pixels;  // -1 where nothing was painted
  std::vector<int> paints;
  // Empty when the whole image was read without a fault.
  std::string error;
};

// Walks the bytes once with the index i, which the helpers number and skip move along. It knows
// just the sixel commands that encodeSixel writes and fails on any other byte.
Decoded decode(const std::string& bytes) {
  Decoded d;
  auto fail = [&](const std::string& why) {
    d.error = why;
    return d;
  };
  std::size_t i = bytes.find('q');
  if (bytes.rfind("\x1bP", 0) != 0 || i == std::string::npos) return fail("no start");
  ++i;
  // Without a digit at i this gives 0 and moves nothing.
  auto number = [&] {
    int value = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      value = value * 10 + (bytes[i++] - '0');
    }
    return value;
  };
  auto skip = [&](char c) {
    const bool there = i < bytes.size() && bytes[i] == c;
    if (there) ++i;
    return there;
  };
  if (!skip('"')) return fail("no raster attributes");
  // The two aspect numbers, then width and height. No semicolon follows the last one, and skip
  // then leaves the next byte alone.
  int raster[4];
  for (int& value : raster) {
    value = number();
    skip(';');
  }
  if (raster[0] != 1 || raster[1] != 1) return fail("pixels not square");
  d.width = raster[2];
  d.height = raster[3];
  // No colour index is -1, so a pixel left unpainted can't pass for a right one.
  d.pixels.assign(static_cast<std::size_t>(d.width * d.height), -1);
  d.paints.assign(d.pixels.size(), 0);
  int colour = 0, x = 0, y = 0;
  // Kept as a flag because paint, a lambda, can't return from decode; it is looked at when the end
  // is reached.
  bool outside = false;
  auto paint = [&](int sixel, int count) {
    // x moves on for empty sixels too, since they hold the place of columns that a colour leaves
    // out.
    for (int n = 0; n < count; ++n, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if (!(sixel & (1 << bit))) continue;
        if (x >= d.width || y + bit >= d.height) {
          // Also catches bits set below the last row, when the height is no multiple of six.
          outside = true;
          continue;
        }
        const std::size_t at = static_cast<std::size_t>((y + bit) * d.width + x);
        d.pixels[at] = colour;
        ++d.paints[at];
      }
    }
  };
  while (i < bytes.size()) {
    const char c = bytes[i++];
    if (c == '\x1b') {
      // The closing bytes must be the last of the string, so nothing may follow the image.
      if (!skip('\\') || i != bytes.size()) return fail("bad end");
      return outside ? fail("paint outside the picture") : d;
    }
    if (c == '#') {
      colour = number();
      // A number alone selects the colour to paint with; a semicolon after it means a palette
      // entry.
      if (!skip(';')) continue;
      if (number() != 2) return fail("not RGB");
      std::uint32_t rgb = 0;
      for (int part = 0; part < 3; ++part) {
        skip(';');
        // Rounds down: 67 percent gives 170, 33 percent gives 84.
        rgb = rgb << 8 | static_cast<std::uint32_t>(number() * 255 / 100);
      }
      d.palette[colour] = rgb;
    } else if (c == '!') {
      const int count = number();
      if (i == bytes.size()) return fail("run without a sixel");
      paint(bytes[i++] - '?', count);
    } else if (c == '$') {
      // Back to the left edge of the same band, where the next colour paints over the earlier
      // ones.
      x = 0;
    } else if (c == '-') {
      x = 0;
      // A new band starts six rows further down.
      y += 6;
    } else if (c >= '?' && c <= '~') {
      paint(c - '?', 1);
    } else {
      return fail(std::string("unexpected byte ") + c);
    }
  }
  return fail("no end");
}

TEST(Sixel, DecodesToTheScaledGraphicsScreen) {
  auto screen = std::make_unique<GraphicsScreen>();
  for (int colour = 0; colour < 16; ++colour) {
    screen->line(40 + colour * 30, 1, 60 + colour * 30, 300, static_cast<std::uint8_t>(colour));
  }
  for (int i = 0; i < 100; ++i) {
    // The end of each piece is the start of the next, so this draws one connected zigzag over the
    // slanted lines.
    screen->line(40 + i * 5.2f, 150 + i * 37 % 140, 45.2f + i * 5.2f, 150 + (i + 1) * 37 % 140, 12);
  }
  for (int column = 1; column <= 20; ++column) {
    screen->drawGlyph(23, column, static_cast<unsigned char>('A' + column), 15, 0);
  }
  // Two enlarged pictures and a shrunk one. 480 rows fill their bands, while 800 leave a last band
  // of two rows and 323 one of five.
  for (PictureSize size : {PictureSize{640, 480}, PictureSize{1280, 800}, PictureSize{479, 323}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    std::vector<std::uint8_t> picture;
    scalePicture(*screen, size, picture);
    const Decoded d = decode(encoded(picture, size.width, size.height));
    ASSERT_EQ("", d.error);
    EXPECT_EQ(size.width, d.width);
    EXPECT_EQ(size.height, d.height);
    ASSERT_EQ(16u, d.palette.size());
    for (int colour = 0; colour < 16; ++colour) {
      for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>(d.palette.at(colour) >> shift & 0xFF);
        const int wanted = static_cast<int>(kPcPalette[colour] >> shift & 0xFF);
        // Going through whole percents loses a little: level 85 is written as 33 and reads back as
        // 84.
        EXPECT_LE(std::abs(got - wanted), 2) << colour;
      }
    }
    // Counted over the whole picture, so that a fault gives one message and not thousands.
    int wrong = 0, unpainted = 0;
    for (std::size_t p = 0; p < picture.size(); ++p) {
      wrong += d.pixels[p] != picture[p] ? 1 : 0;
      unpainted += d.paints[p] == 0 ? 1 : 0;
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, unpainted);
  }
}

}  // namespace
}  // namespace platform
