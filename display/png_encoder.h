// PNG files of the screen, made in memory: the hosts write them out.
#pragma once

#include <cstdint>
#include <vector>

#include "display/screen_image.h"
#include "vga/vga_view.h"

namespace wxowl {

// The image as a whole 8-bit RGB PNG file in `file`; false when it could not be encoded.
bool EncodePng(const ScreenImage& image, std::vector<uint8_t>& file);

// What the display shows, one picture after another (the capture host's --png), as 320x200
// in mode 13h and 720x400 in text mode. Mode 13h goes out as an 8-bit palette image of the 256
// registers widened to 8 bits, which decodes to the same dots as RGB for a fraction of the
// work; while video memory has not been written since the last picture, its compressed pixels
// are kept and only the palette is made anew. Text mode goes out as RGB.
class ScreenPngEncoder {
 public:
  // The whole PNG file, valid until the next call; null when it could not be encoded.
  const std::vector<uint8_t>* Encode(const VgaView& video);

 private:
  std::vector<uint8_t> file_;  // the last mode-13h picture as a whole PNG file
  size_t paletteAt_ = 0;       // where its palette's 768 bytes start in file_
  uint64_t writes_ = 0;        // the adapter's count of memory writes it was made at; 0: none
  std::vector<uint8_t> text_;  // the last text-mode picture
};

}  // namespace wxowl
