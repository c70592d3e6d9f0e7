#include "display/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace wxowl {

namespace {

// libpng's own error path, without its message on standard error: back to the setjmp.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The bytes through stdio; a failed write keeps its cause for the caller.
void WriteData(png_structp png, png_bytep data, size_t length) {
  FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, file) != length) png_error(png, "write");
}

void FlushData(png_structp png) {
  if (std::fflush(static_cast<FILE*>(png_get_io_ptr(png))) != 0) png_error(png, "flush");
}

}  // namespace

bool WritePng(const std::string& path, const ScreenImage& image, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  // Made before the setjmp: a failure jumps back over everything made after it.
  std::vector<png_byte> row(size_t(image.Width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &Fail, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  errno = 0;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    // A failed write is the disk's doing (ENOSPC, EIO, ...); anything else is libpng's.
    const int err = std::ferror(file) ? errno : 0;
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = err ? std::strerror(err) : "the PNG could not be encoded";
    return false;
  }
  png_set_write_fn(png, file, &WriteData, &FlushData);
  png_set_IHDR(png, info, png_uint_32(image.Width), png_uint_32(image.Height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t p = image.Pixels[size_t(y) * image.Width + x];
      row[3 * x] = png_byte(p >> 16);
      row[3 * x + 1] = png_byte(p >> 8);
      row[3 * x + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool ok = std::fclose(file) == 0;
  if (!ok) error = std::strerror(errno);
  return ok;
}

}  // namespace wxowl
