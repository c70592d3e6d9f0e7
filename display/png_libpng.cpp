// PNG encoding with libpng and zlib.
#include <png.h>
#include <zlib.h>

#include <new>

#include "display/png_format.h"

namespace wxowl {

static_assert(sizeof(png_color) == 3, "a palette entry is three bytes in the file");

namespace {

// libpng's own error path, without its message on standard error: back to the setjmp.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void AppendBytes(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

}  // namespace

// libpng reports an error by a longjmp back to the setjmp here, so no object with a destructor
// lives in this function: `out` and the pixels belong to the caller.
bool EncodePicture(const PngPicture& picture, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &Fail, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(picture.Width), png_uint_32(picture.Height), 8,
               picture.Palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.Palette) {
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(picture.Palette), 256);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  for (int y = 0; y < picture.Height; ++y) png_write_row(png, const_cast<png_bytep>(picture.Pixels + size_t(y) * picture.RowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}


uint32_t Crc32(const uint8_t* bytes, size_t size) { return uint32_t(crc32(0, bytes, uInt(size))); }

}  // namespace wxowl
