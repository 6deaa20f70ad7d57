/*
 * Turns the screen's one colour index per pixel into a 4-bit palette PNG and back, through libpng.
 * writePng packs two pixels into each byte and leaves the libpng calls to writeRows; readPng goes
 * the other way, and readRows checks the format and the palette before it decodes a row. Both
 * directions share one layout: kGraphicsHeight rows of kRowBytes bytes. An error inside libpng
 * jumps back to the setjmp in writeRows or readRows and comes out as false.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/window_presenter.h"

namespace platform {
namespace {

// Four bits hold the indices 0 to 15, so two pixels share a byte and a row of 640 pixels takes 320
// bytes.
constexpr int kBitDepth = 4;
constexpr int kRowBytes = kGraphicsWidth / 2;

// Closes the file on every way out, also after libpng's longjmp.
struct File {
  // May be null, when the file did not open or its owner has closed it already.
  std::FILE* f;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

std::array<png_color, 16> pcColours() {
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // A palette entry is 0xRRGGBB; the cast to png_byte keeps the low eight bits, so no mask is
    // needed after the shift.
    colours[i].red = static_cast<png_byte>(kPcPalette[i] >> 16);
    colours[i].green = static_cast<png_byte>(kPcPalette[i] >> 8);
    colours[i].blue = static_cast<png_byte>(kPcPalette[i]);
  }
  return colours;
}

// A failure is the caller's to report; libpng is kept from printing it.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Unlike the error handler this one returns, and libpng carries on after a warning.
void quietWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; the work is kept in functions without
// objects that need destructors between setjmp and the jump.
bool writeRows(std::FILE* f, const std::vector<png_byte>& packed) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a libpng call further down returns here a second time with a nonzero value, so
  // this one branch frees both structs. It also serves a null info, for which setjmp is not
  // reached.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  static const std::array<png_color, 16> colours = pcColours();
  png_init_io(png, f);
  png_set_IHDR(png, info, kGraphicsWidth, kGraphicsHeight, kBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  for (int y = 0; y < kGraphicsHeight; ++y) png_write_row(png, &packed[y * kRowBytes]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool readRows(std::FILE* f, std::vector<png_byte>& packed) {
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
  // The buffer has room for exactly this format; a wider or deeper picture would run over it, so
  // no row is read until all of this holds.
  bool ok = png_get_image_width(png, info) == kGraphicsWidth &&
            png_get_image_height(png, info) == kGraphicsHeight &&
            png_get_bit_depth(png, info) == kBitDepth &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
            png_get_PLTE(png, info, &palette, &entries) != 0 && entries == 16;
  for (int i = 0; ok && i < entries; ++i) {
    std::uint32_t rgb = static_cast<std::uint32_t>(palette[i].red) << 16 |
                        static_cast<std::uint32_t>(palette[i].green) << 8 | palette[i].blue;
    // One differing entry rejects the picture, because its indices would then stand for other
    // colours.
    ok = rgb == kPcPalette[static_cast<std::size_t>(i)];
  }
  if (ok) {
    for (int y = 0; y < kGraphicsHeight; ++y) png_read_row(png, &packed[y * kRowBytes], nullptr);
    // Reads on to the end of the PNG, so that a file cut off after its last row counts as an error
    // too.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

bool writePng(const GraphicsScreen& screen, const std::string& path) {
  std::vector<png_byte> packed(static_cast<std::size_t>(kRowBytes * kGraphicsHeight));
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; x += 2) {
      // The left pixel goes into the high half, as PNG orders them: colours 12 and 10 give 0xCA.
      packed[y * kRowBytes + x / 2] =
          static_cast<png_byte>((screen.pixel(x, y) & 15) << 4 | (screen.pixel(x + 1, y) & 15));
    }
  }
  File file{std::fopen(path.c_str(), "wb")};
  if (file.f == nullptr) return false;
  bool written = writeRows(file.f, packed);
  // The handle is taken out of File first, or its destructor would close it a second time. The
  // result of fclose counts because buffered bytes may fail to reach the disk only then, and it is
  // called first so that the file is closed even when writing failed.
  std::FILE* f = file.f;
  file.f = nullptr;
  return std::fclose(f) == 0 && written;
}

std::unique_ptr<GraphicsScreen> readPng(const std::string& path) {
  File file{std::fopen(path.c_str(), "rb")};
  if (file.f == nullptr) return nullptr;
  std::vector<png_byte> packed(static_cast<std::size_t>(kRowBytes * kGraphicsHeight));
  if (!readRows(file.f, packed)) return nullptr;
  auto screen = std::make_unique<GraphicsScreen>();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; x += 2) {
      png_byte both = packed[y * kRowBytes + x / 2];
      // Undoes the packing of writePng: 0xCA gives 12 on the left and 10 on the right.
      screen->setPixel(x, y, both >> 4);
      screen->setPixel(x + 1, y, both & 15);
    }
  }
  return screen;
}

}  // namespace platform
