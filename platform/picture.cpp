/*
 * Works out how large the graphics screen is shown in a given area and resamples it to that size.
 * fitPicture chooses the size; scalePicture maps device columns and rows to screen pixels through
 * spans, then copies pixels when growing or picks the most important colour when shrinking.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The screen pixels [first, last) that one device pixel covers along an axis.
struct Span {
  int first;
  int last;
};

// Growing, a device pixel takes the screen pixel under its centre; shrinking,
// every screen pixel belongs to exactly one device pixel.
std::vector<Span> spans(int screenPixels, int devicePixels) {
  std::vector<Span> result(static_cast<std::size_t>(devicePixels));
  for (int i = 0; i < devicePixels; ++i) {
    if (devicePixels >= screenPixels) {
      // Centre i + 1/2, scaled in whole numbers: for 350 rows shown as 480, device rows 1 and 2
      // both give screen row 1.
      const int at = static_cast<int>((2LL * i + 1) * screenPixels / (2LL * devicePixels));
      result[i] = {at, at + 1};
    } else {
      // Each end is the next start, so no pixel is skipped: 640 to 320 gives [10, 12) for i = 5.
      result[i] = {static_cast<int>(1LL * i * screenPixels / devicePixels),
                   static_cast<int>(1LL * (i + 1) * screenPixels / devicePixels)};
    }
  }
  return result;
}

}  // namespace

PictureSize fitPicture(int areaWidth, int areaHeight) {
  if (areaWidth <= 0 || areaHeight <= 0) return {};
  const int factor = std::min(areaWidth / kGraphicsWidth, areaHeight / kGraphicsHeight);
  // An area of 1920 x 1080 has factor 3 and gives 1920 x 1080, as the height 1440 is cut to the
  // area.
  if (factor >= 1) return {kGraphicsWidth * factor, std::min(areaHeight, kShownHeight * factor)};
  // An area of 800 x 300 gives width 300 * 640 / 350 = 548 and height 300.
  const int width =
      std::min({areaWidth, kGraphicsWidth, areaHeight * kGraphicsWidth / kGraphicsHeight});
  const int height = std::min(areaHeight, width * kShownHeight / kGraphicsWidth);
  if (width < 1 || height < 1) return {};
  return {width, height};
}

void scalePicture(const GraphicsScreen& graphics, PictureSize size,
                  std::vector<std::uint8_t>& out) {
  if (size.width <= 0 || size.height <= 0) {
    out.clear();
    return;
  }
  const std::size_t width = static_cast<std::size_t>(size.width);
  out.resize(width * static_cast<std::size_t>(size.height));
  const std::vector<Span> columns = spans(kGraphicsWidth, size.width);
  const std::vector<Span> rows = spans(kGraphicsHeight, size.height);
  const GraphicsScreen::Pixels& pixels = graphics.pixels();
  const bool growing = size.width >= kGraphicsWidth && size.height >= kGraphicsHeight;
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* target = &out[y * width];
    if (growing) {
      // Neighbouring device rows with the same source row are identical, so the finished row above
      // is copied.
      if (y > 0 && rows[y].first == rows[y - 1].first) {
        std::memcpy(target, target - width, width);
        continue;
      }
      const std::uint8_t* source = &pixels[rows[y].first * kGraphicsWidth];
      for (std::size_t x = 0; x < width; ++x) target[x] = source[columns[x].first] & 15;
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t best = 0;
      for (int sy = rows[y].first; sy < rows[y].last; ++sy) {
        for (int sx = columns[x].first; sx < columns[x].last; ++sx) {
          const std::uint8_t colour = pixels[sy * kGraphicsWidth + sx] & 15;
          // Black has importance 0, so any other colour replaces it; on a tie the first one found
          // stays.
          if (kColourImportance[colour] > kColourImportance[best]) best = colour;
        }
      }
      target[x] = best;
    }
  }
}

}  // namespace platform
