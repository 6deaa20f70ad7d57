/*
 * Holds the picture as one flat array, row after row, and draws lines, characters and scrolls into
 * it. Lines and glyphs pass through setPixel, which drops points off the screen and counts each
 * pixel as a change. clear and scrollTextArea write whole ranges directly and count one change
 * each. New drawing code that bypasses setPixel has to raise generation_ itself, or a presenter
 * cannot see that the picture changed.
 */
#include "platform/graphics_screen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/font.h"

namespace platform {
namespace {

// Coordinates beyond this are far off the screen; they are pulled in along
// the line so that drawing never loops over millions of invisible points.
constexpr double kFar = 4096;

// Coordinates within kFar of the screen: lrint rounds them half to even as
// nearbyint does, in one instruction instead of a call into the math library.
int roundHalfEven(float v) { return static_cast<int>(std::lrint(v)); }

// The array holds plain bytes, so zeroed memory is already a valid black screen with no
// constructor to run. The block must be given back with free, as Release does, not with delete.
GraphicsScreen::Pixels* zeroedPixels() {
  void* block = std::calloc(1, sizeof(GraphicsScreen::Pixels));
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<GraphicsScreen::Pixels*>(block);
}

}  // namespace

GraphicsScreen::GraphicsScreen() : pixels_(zeroedPixels()) {}

// The generation is copied along with the pixels, so equal pictures start with equal numbers.
GraphicsScreen::GraphicsScreen(const GraphicsScreen& other)
    : pixels_(zeroedPixels()), generation_(other.generation_) {
  *pixels_ = *other.pixels_;
}

GraphicsScreen& GraphicsScreen::operator=(const GraphicsScreen& other) {
  if (this != &other) {
    *pixels_ = *other.pixels_;
    generation_ = other.generation_;
  }
  return *this;
}

void GraphicsScreen::setPixel(int x, int y, std::uint8_t colour) {
  // Both axes need the test: x = 640 in row 0 would otherwise land on index 640, the first pixel
  // of row 1.
  if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
  (*pixels_)[y * kGraphicsWidth + x] = colour;
  ++generation_;
}

void GraphicsScreen::clear(std::uint8_t colour) {
  pixels_->fill(colour);
  ++generation_;
}

void GraphicsScreen::line(float x1, float y1, float x2, float y2, std::uint8_t colour,
                          PixelBox inside) {
  // An infinity or NaN would spoil the clipping arithmetic and has no integer to round to.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  double ax = x1, ay = y1, bx = x2, by = y2;
  // Pull far end points in along the line (Liang-Barsky on a wide box).
  double t0 = 0, t1 = 1;
  double dx = bx - ax, dy = by - ay;
  // One entry per side: left, right, top, bottom. The point at fraction t of the line is within a
  // side while t * p <= q. A negative p means the line is entering there and can raise t0; a
  // positive one means it is leaving and can lower t1. From (-1e6, 10) to (1e6, 10), the left side
  // gives t0 = -995904 / -2000000 = 0.497952, which is x = -4096.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax + kFar, kFar - ax, ay + kFar, kFar - ay};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this side: it is either wholly beyond it or not limited by it, and
    // dividing by zero is avoided.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return;
      if (t < t1) t1 = t;
    }
  }
  if (t0 > 0 || t1 < 1) {
    // Both new ends are worked out from the old start before any of it is overwritten.
    double nx1 = ax + t0 * dx, ny1 = ay + t0 * dy;
    double nx2 = ax + t1 * dx, ny2 = ay + t1 * dy;
    ax = nx1, ay = ny1, bx = nx2, by = ny2;
  }
  int xa = roundHalfEven(static_cast<float>(ax)), ya = roundHalfEven(static_cast<float>(ay));
  int xb = roundHalfEven(static_cast<float>(bx)), yb = roundHalfEven(static_cast<float>(by));
  int sx = xa < xb ? 1 : -1, sy = ya < yb ? 1 : -1;
  int ddx = std::abs(xb - xa), ddy = -std::abs(yb - ya);
  int err = ddx + ddy;
  // Bresenham's steps, with ddy kept negative so that one error term serves all directions. From
  // (0, 0) to (3, 1), err starts at 3 - 1 = 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
  // Plotting comes before the end test, so a line of no length still draws one pixel.
  for (;;) {
    if (xa >= inside.left && xa <= inside.right && ya >= inside.top && ya <= inside.bottom)
      setPixel(xa, ya, colour);
    if (xa == xb && ya == yb) break;
    int e2 = 2 * err;
    if (e2 >= ddy) {
      err += ddy;
      xa += sx;
    }
    if (e2 <= ddx) {
      err += ddx;
      ya += sy;
    }
  }
}

void GraphicsScreen::drawGlyph(int row, int column, unsigned char ch, std::uint8_t fg,
                               std::uint8_t bg) {
  const Glyph& glyph = fontGlyph(ch);
  int left = (column - 1) * kCellWidth;
  int top = (row - 1) * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      bool on = (glyph[y] >> (7 - x)) & 1;
      setPixel(left + x, top + y, on ? fg : bg);
    }
  }
}

void GraphicsScreen::scrollTextArea(std::uint8_t bg) {
  constexpr int kAreaBottom = 24 * kCellHeight;
  // Moves 336 - 14 = 322 pixel rows, 206080 bytes. Source and target overlap, which memmove allows
  // and memcpy does not. Text row 25 lies below the area and stays.
  std::memmove(pixels_->data(), pixels_->data() + kCellHeight * kGraphicsWidth,
               static_cast<std::size_t>((kAreaBottom - kCellHeight) * kGraphicsWidth));
  std::memset(pixels_->data() + (kAreaBottom - kCellHeight) * kGraphicsWidth, bg,
              static_cast<std::size_t>(kCellHeight * kGraphicsWidth));
  ++generation_;
}

}  // namespace platform
