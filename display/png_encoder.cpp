#include "display/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>

#include "display/colour.h"

namespace wxowl {

namespace {

// What libpng is to encode: rows of `RowBytes` bytes, RGB or indices into `Palette`.
struct PngPicture {
  int Width = 0, Height = 0;
  const png_byte* Pixels = nullptr;
  size_t RowBytes = 0;
  const png_color* Palette = nullptr;  // 256 colours, or none for RGB
};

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

// Encodes the picture as a whole PNG file into `out`. libpng reports an error by a longjmp
// back to the setjmp here, so no object with a destructor lives in this function: `out`
// and the pixels belong to the caller.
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
    png_set_PLTE(png, info, picture.Palette, 256);
    // Indices compress well as they are: the fastest level, rows unfiltered.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  for (int y = 0; y < picture.Height; ++y) png_write_row(png, picture.Pixels + size_t(y) * picture.RowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

static_assert(sizeof(png_color) == 3, "a palette entry is three bytes in the file");

// Where the data of a PLTE chunk of 256 colours starts in a PNG file, or 0.
size_t PaletteOffset(const std::vector<uint8_t>& file) {
  for (size_t at = 8; at + 8 <= file.size();) {
    const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "PLTE", 4) == 0)
      return length == 256 * sizeof(png_color) && at + 12 + length <= file.size() ? at + 8 : 0;
    at += 12 + length;
  }
  return 0;
}

}  // namespace

bool EncodePng(const ScreenImage& image, std::vector<uint8_t>& file) {
  std::vector<png_byte> rgb(image.Pixels.size() * 3);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t p = image.Pixels[i];
    rgb[3 * i] = png_byte(p >> 16);
    rgb[3 * i + 1] = png_byte(p >> 8);
    rgb[3 * i + 2] = png_byte(p);
  }
  file.clear();
  return EncodePicture({image.Width, image.Height, rgb.data(), size_t(image.Width) * 3, nullptr}, file);
}

const std::vector<uint8_t>* ScreenPngEncoder::Encode(const VgaView& video) {
  if (!video.Graphics()) return EncodePng(CaptureScreen(video), text_) ? &text_ : nullptr;
  Rgb6 dac[256];
  video.CopyDac(dac);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {Widen6To8(dac[i].R), Widen6To8(dac[i].G), Widen6To8(dac[i].B)};
  const uint64_t writes = video.MemoryWrites();
  if (writes != writes_) {
    std::vector<uint8_t> pixels(VideoHardware::ShownPixels);
    video.CopyShownPixels(pixels.data());
    file_.clear();
    writes_ = 0;
    if (!EncodePicture({VideoHardware::ScreenWidth, VideoHardware::ScreenHeight, pixels.data(),
                       VideoHardware::ScreenWidth, palette},
                      file_))
      return nullptr;
    paletteAt_ = PaletteOffset(file_);
    if (paletteAt_) writes_ = writes;
  } else {
    // The same pixels in the colours of now: a new palette and its chunk's CRC (over the
    // chunk's type and data), big-endian after the data.
    std::memcpy(&file_[paletteAt_], palette, sizeof palette);
    const uint32_t crc = uint32_t(crc32(0, &file_[paletteAt_ - 4], 4 + sizeof palette));
    uint8_t* end = &file_[paletteAt_ + sizeof palette];
    for (int i = 0; i < 4; ++i) end[i] = uint8_t(crc >> (24 - 8 * i));
  }
  return &file_;
}

}  // namespace wxowl
