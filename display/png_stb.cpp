// PNG encoding with stb_image_write (Debian's libstb-dev: one header of public-domain code that
// builds for any system), for the builds without libpng and zlib: the Windows one.
#include <cstdlib>
#include <memory>

#include "display/png_format.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace wxowl {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// A chunk: its length, its type, its data, and the CRC of the type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  Put32(out, uint32_t(size));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  Put32(out, Crc32(&out[at], 4 + size));
}

// stb hands out memory from malloc; it goes back through free.
struct Freed {
  void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  return stbiw__crc32(const_cast<unsigned char*>(bytes), int(size));
}

bool EncodePicture(const PngPicture& picture, std::vector<uint8_t>& out) {
  int length = 0;
  if (!picture.Palette) {
    // RGB: stb's own writer, which picks each row's filter.
    const std::unique_ptr<unsigned char, Freed> png(stbi_write_png_to_mem(
        picture.Pixels, int(picture.RowBytes), picture.Width, picture.Height, 3, &length));
    if (!png) return false;
    out.assign(png.get(), png.get() + length);
    return true;
  }
  // Colour numbers: rows unfiltered, each after its filter byte, deflated; the palette's chunk.
  std::vector<uint8_t> rows;
  rows.reserve(size_t(picture.Height) * (picture.RowBytes + 1));
  for (int y = 0; y < picture.Height; ++y) {
    rows.push_back(0);
    const uint8_t* row = picture.Pixels + size_t(y) * picture.RowBytes;
    rows.insert(rows.end(), row, row + picture.Width);
  }
  const std::unique_ptr<unsigned char, Freed> deflated(stbi_zlib_compress(rows.data(), int(rows.size()), &length, 1));
  if (!deflated) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  Put32(header, uint32_t(picture.Width));
  Put32(header, uint32_t(picture.Height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter method, no interlace
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "PLTE", picture.Palette, 256 * 3);
  PutChunk(out, "IDAT", deflated.get(), size_t(length));
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace wxowl
