#pragma once

// The one place that includes libpng's header.
#include <png.h>

#include <string>

#include "platform/shared_library.h"

namespace platform {

// libpng is loaded with dlopen when the first picture is made (a chart file,
// an image for kitty), not linked: linking it would load it and zlib at every
// start of the program, although most runs never make a picture. The functions
// are pointers of libpng's own names in this namespace, so that the calls, and
// the png_jmpbuf macro, read as libpng's.
#define PLATFORM_PNG_FUNCTIONS(X) \
  X(png_create_info_struct)       \
  X(png_create_read_struct)       \
  X(png_create_write_struct)      \
  X(png_destroy_read_struct)      \
  X(png_destroy_write_struct)     \
  X(png_get_bit_depth)            \
  X(png_get_color_type)           \
  X(png_get_image_height)         \
  X(png_get_image_width)          \
  X(png_get_interlace_type)       \
  X(png_get_io_ptr)               \
  X(png_get_PLTE)                 \
  X(png_init_io)                  \
  X(png_longjmp)                  \
  X(png_read_end)                 \
  X(png_read_info)                \
  X(png_read_row)                 \
  X(png_set_IHDR)                 \
  X(png_set_longjmp_fn)           \
  X(png_set_PLTE)                 \
  X(png_set_write_fn)             \
  X(png_write_end)                \
  X(png_write_info)               \
  X(png_write_row)

PLATFORM_PNG_FUNCTIONS(PLATFORM_SYMBOL_POINTER)

// The file name under which the libpng 1.6 runtime is installed.
inline constexpr const char* kPngLibrary = "libpng16.so.16";

// Loads `library` and sets every pointer above to its functions; false, with
// `why` saying what is missing, when it cannot, and the pointers keep what
// they held. Loading again is cheap: the library stays loaded. Pictures are
// made on one thread only, so the pointers are never set from two at once.
bool loadPng(std::string& why, const char* library = kPngLibrary);

}  // namespace platform
