/*
 * Converts pictures of colour indices to 4-bit palette PNGs and back, with libpng loaded at run
 * time. Writing goes from the screen through scaling and packing to bytes in memory, and the file
 * is opened only once the encoding is complete. Reading checks size, format and palette before it
 * takes pixels, then unpacks the rows. Both directions ask pngUnavailable before the first libpng
 * call.
 */
#include "platform/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/libpng.h"
#include "platform/picture.h"

namespace platform {
namespace {

// Packing and unpacking below count on two pixels a byte, so this cannot change alone.
constexpr int kBitDepth = 4;
// No picture a chart is drawn in comes near this; a larger one is refused.
constexpr int kLargestSide = 1 << 15;

// Closes the file on every way out, also after libpng's longjmp.
struct File {
  // Null when the open failed or when writePng has taken the file to close it itself.
  std::FILE* f;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

// Each cast keeps the low eight bits of the shifted 0xRRGGBB value: 0xAA5500 gives red 0xAA, green
// 0x55 and blue 0.
std::array<png_color, 16> pcColours() {
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i].red = static_cast<png_byte>(kPcPalette[i] >> 16);
    colours[i].green = static_cast<png_byte>(kPcPalette[i] >> 8);
    colours[i].blue = static_cast<png_byte>(kPcPalette[i]);
  }
  return colours;
}

// A failure is the caller's to report; libpng is kept from printing it.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
  // Lands in the setjmp of writeRows or readRows, which then destroys libpng's structures and
  // returns false.
  png_longjmp(png, 1);
  // png_longjmp does not return; its pointer's type cannot say so.
  std::abort();
}
void quietWarning(png_structp, png_const_charp) {}

// The string is the one writeRows passed to png_set_write_fn; libpng delivers the encoding in
// pieces, so each is appended.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}

// Rounds up, so that an odd last pixel gets a byte of its own: width 3 takes 2 bytes.
std::size_t rowBytes(int width) { return (static_cast<std::size_t>(width) + 1) / 2; }

// Two pixels a byte, the left one in the high half.
std::vector<png_byte> packed(const std::uint8_t* pixels, int width, int height) {
  const std::size_t stride = rowBytes(width);
  std::vector<png_byte> out(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
    png_byte* target = &out[y * stride];
    for (int x = 0; x < width; ++x) {
      const int shift = x % 2 == 0 ? 4 : 0;
      // Pixels 1, 2, 3 become 0x12, 0x30. The OR relies on the vector starting at zero, and the
      // mask keeps a value above 15 out of the neighbouring pixel.
      target[x / 2] = static_cast<png_byte>(target[x / 2] | (row[x] & 15) << shift);
    }
  }
  return out;
}

// libpng reports errors by longjmp; the work is kept in functions without
// objects that need destructors between setjmp and the jump.
bool writeRows(std::string& out, const std::vector<png_byte>& rows, int width, int height) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later call comes back here with setjmp nonzero. Neither png nor info is changed
  // between setjmp and such a jump, so both are still valid to destroy.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  static const std::array<png_color, 16> colours = pcColours();
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kBitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  const std::size_t stride = rowBytes(width);
  for (int y = 0; y < height; ++y) png_write_row(png, &rows[y * stride]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The caller owns the file, picture and rows, so libpng's jump skips no destructor here. After a
// false return the picture may be half filled and must be dropped.
bool readRows(std::FILE* f, IndexedPicture& picture, std::vector<png_byte>& rows) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The sides are bounded before they size the buffer. The rest admits just the form writeRows
  // produces, because the rows are later unpacked as two pixels a byte, without interlacing.
  bool ok = width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide &&
            png_get_bit_depth(png, info) == kBitDepth &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
            png_get_PLTE(png, info, &palette, &entries) != 0 && entries == 16;
  // Order counts as well as colour: the pixels are kept as indices, so the same sixteen colours in
  // another order are refused.
  for (int i = 0; ok && i < entries; ++i) {
    std::uint32_t rgb = static_cast<std::uint32_t>(palette[i].red) << 16 |
                        static_cast<std::uint32_t>(palette[i].green) << 8 | palette[i].blue;
    ok = rgb == kPcPalette[static_cast<std::size_t>(i)];
  }
  if (ok) {
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    const std::size_t stride = rowBytes(picture.width);
    rows.assign(stride * height, 0);
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &rows[y * stride], nullptr);
    // Reads on to the end of the PNG, so a file cut off after its last row fails too.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

std::string pngUnavailable() {
  std::string why;
  return loadPng(why) ? std::string() : why;
}

std::string encodePng(const std::uint8_t* pixels, int width, int height) {
  if (!pngUnavailable().empty()) return {};
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return {};
  std::string out;
  // After a failure `out` may already hold the first pieces, so an empty string is returned
  // instead.
  if (!writeRows(out, packed(pixels, width, height), width, height)) return {};
  return out;
}

IndexedPicture scaledScreen(const GraphicsScreen& screen, int scale) {
  if (scale < 1) scale = 1;
  IndexedPicture picture{kGraphicsWidth * scale, kGraphicsHeight * scale, {}};
  const std::size_t width = static_cast<std::size_t>(picture.width);
  picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < kGraphicsHeight; ++y) {
    // Start of the block of `scale` rows for screen row y. At scale 2, screen pixel (5, 3) fills
    // columns 10 and 11 of rows 6 and 7.
    std::uint8_t* first = &picture.pixels[static_cast<std::size_t>(y) * scale * width];
    for (int x = 0; x < kGraphicsWidth; ++x)
      for (int k = 0; k < scale; ++k) first[x * scale + k] = screen.pixel(x, y) & 15;
    // The finished first row is copied down, which saves asking the screen for the same pixels
    // again.
    for (int k = 1; k < scale; ++k) std::copy(first, first + width, first + k * width);
  }
  return picture;
}

bool writePng(const GraphicsScreen& screen, const std::string& path, int scale) {
  const IndexedPicture picture = scaledScreen(screen, scale);
  // Encoding comes before the open, since "wb" empties an existing file: a failed encoding leaves
  // the old one as it was.
  const std::string bytes = encodePng(picture.pixels.data(), picture.width, picture.height);
  if (bytes.empty()) return false;
  File file{std::fopen(path.c_str(), "wb")};
  if (file.f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.f) == bytes.size();
  std::FILE* f = file.f;
  // Cleared so that ~File does not close the file a second time. It is closed by hand because
  // buffered bytes may fail to reach the disk only then, and fclose runs first so that a short
  // write still closes it.
  file.f = nullptr;
  return std::fclose(f) == 0 && written;
}

std::optional<IndexedPicture> readPngPicture(const std::string& path) {
  if (!pngUnavailable().empty()) return std::nullopt;
  File file{std::fopen(path.c_str(), "rb")};
  if (file.f == nullptr) return std::nullopt;
  IndexedPicture picture;
  std::vector<png_byte> rows;
  if (!readRows(file.f, picture, rows)) return std::nullopt;
  const std::size_t stride = rowBytes(picture.width);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // The reverse of packed: 0x12 gives 1 for the even column and 2 for the odd one.
      const png_byte both = rows[y * stride + x / 2];
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
          static_cast<std::uint8_t>(x % 2 == 0 ? both >> 4 : both & 15);
    }
  return picture;
}

std::unique_ptr<GraphicsScreen> readPng(const std::string& path) {
  const std::optional<IndexedPicture> picture = readPngPicture(path);
  // The copy below indexes by the screen's own sides, so another size would read the wrong pixels
  // or past the end.
  if (!picture || picture->width != kGraphicsWidth || picture->height != kGraphicsHeight)
    return nullptr;
  auto screen = std::make_unique<GraphicsScreen>();
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      screen->setPixel(x, y, picture->pixels[static_cast<std::size_t>(y) * kGraphicsWidth + x]);
  return screen;
}

}  // namespace platform
