#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 350;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;

// A rectangle of pixels, both corners included.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = kGraphicsWidth - 1;
  int bottom = kGraphicsHeight - 1;
};

// The 640 x 350 sixteen-colour graphics screen: one colour index per pixel,
// origin at the top left, y growing downwards.
class GraphicsScreen {
 public:
  using Pixels = std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight>;

  GraphicsScreen();
  GraphicsScreen(const GraphicsScreen& other);
  GraphicsScreen& operator=(const GraphicsScreen& other);

  std::uint8_t pixel(int x, int y) const { return (*pixels_)[y * kGraphicsWidth + x]; }
  // Off-screen points are ignored.
  void setPixel(int x, int y, std::uint8_t colour);
  void clear(std::uint8_t colour);
  // A solid line; the end points are rounded to the nearest pixel, a half
  // going to the even neighbour, and the parts outside `inside` (by default
  // the screen) are clipped. The pixels drawn inside the box are those of the
  // whole line, so that a clipped line is the same line with its ends cut off.
  void line(float x1, float y1, float x2, float y2, std::uint8_t colour, PixelBox inside = {});
  // Draws one character of the bundled 8 x 14 font into text cell (row, column),
  // both numbered from 1, foreground pixels in fg and the rest in bg.
  void drawGlyph(int row, int column, unsigned char ch, std::uint8_t fg, std::uint8_t bg);
  // Moves the pixels of text rows 2..24 up by one row of cells and blanks row 24.
  void scrollTextArea(std::uint8_t bg);

  const Pixels& pixels() const { return *pixels_; }
  // Grows on every change, so that a presenter can tell whether to redraw.
  std::uint64_t generation() const { return generation_; }

 private:
  struct Release {
    void operator()(Pixels* pixels) const { std::free(pixels); }
  };
  // From calloc, which hands out fresh zeroed pages of the system for a block
  // this large: a program that never draws touches none of them.
  std::unique_ptr<Pixels, Release> pixels_;
  std::uint64_t generation_ = 0;
};

}  // namespace platform
