#pragma once

// The one place that includes libpng's header. libpng is not linked but loaded
// with dlopen when the first picture is made: a run through a pipe never makes
// one, and loading and relocating libpng and zlib at every start was a tenth of
// such a run. The functions the PNG writer and reader use are pointers in this
// namespace under libpng's own names; a call of any other libpng function
// fails to link, which keeps the list whole.
#include <png.h>

#include <string>

#include "platform/shared_library.h"

namespace platform::png {

#define PLATFORM_PNG_FUNCTIONS(X) \
  X(png_create_info_struct)       \
  X(png_create_read_struct)       \
  X(png_create_write_struct)      \
  X(png_destroy_read_struct)      \
  X(png_destroy_write_struct)     \
  X(png_get_PLTE)                 \
  X(png_get_bit_depth)            \
  X(png_get_color_type)           \
  X(png_get_image_height)         \
  X(png_get_image_width)          \
  X(png_get_interlace_type)       \
  X(png_get_io_ptr)               \
  X(png_init_io)                  \
  X(png_longjmp)                  \
  X(png_read_end)                 \
  X(png_read_info)                \
  X(png_read_row)                 \
  X(png_set_IHDR)                 \
  X(png_set_PLTE)                 \
  X(png_set_longjmp_fn)           \
  X(png_set_write_fn)             \
  X(png_write_end)                \
  X(png_write_info)               \
  X(png_write_row)

PLATFORM_PNG_FUNCTIONS(PLATFORM_SYMBOL_POINTER)

// The file name under which libpng's runtime is installed.
inline constexpr const char* kLibrary = "libpng16.so.16";

// Loads `library` and sets every pointer above, all or nothing. False when the
// library or one of its symbols is missing, with `why` saying which.
bool load(std::string& why, const char* library = kLibrary);

// Loads libpng once for the whole program; true when its functions can be called.
bool loaded();

}  // namespace platform::png
