#include "display/png_encoder.h"

#include <cstring>

#include "display/colour.h"
#include "display/png_format.h"

namespace wxowl {

namespace {

// Where the data of a PLTE chunk of 256 colours starts in a PNG file, or 0.
size_t PaletteOffset(const std::vector<uint8_t>& file) {
  for (size_t at = 8; at + 8 <= file.size();) {
    const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "PLTE", 4) == 0)
      return length == 256 * 3 && at + 12 + length <= file.size() ? at + 8 : 0;
    at += 12 + length;
  }
  return 0;
}

}  // namespace

bool EncodePng(const ScreenImage& image, std::vector<uint8_t>& file) {
  std::vector<uint8_t> rgb(image.Pixels.size() * 3);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t p = image.Pixels[i];
    rgb[3 * i] = uint8_t(p >> 16);
    rgb[3 * i + 1] = uint8_t(p >> 8);
    rgb[3 * i + 2] = uint8_t(p);
  }
  file.clear();
  return EncodePicture({image.Width, image.Height, rgb.data(), size_t(image.Width) * 3, nullptr}, file);
}

const std::vector<uint8_t>* ScreenPngEncoder::Encode(const VgaView& video) {
  if (!video.Graphics()) return EncodePng(CaptureScreen(video), text_) ? &text_ : nullptr;
  Rgb6 dac[256];
  video.CopyDac(dac);
  uint8_t palette[256 * 3];
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = Widen6To8(dac[i].R);
    palette[3 * i + 1] = Widen6To8(dac[i].G);
    palette[3 * i + 2] = Widen6To8(dac[i].B);
  }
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
    const uint32_t crc = Crc32(&file_[paletteAt_ - 4], 4 + sizeof palette);
    uint8_t* end = &file_[paletteAt_ + sizeof palette];
    for (int i = 0; i < 4; ++i) end[i] = uint8_t(crc >> (24 - 8 * i));
  }
  return &file_;
}

}  // namespace wxowl
