// PNG files of the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen_image.h"
#include "vga/vga_view.h"

namespace wxowl {

// Writes the image as an 8-bit RGB PNG; false (with errno-style reason in `error`) on failure.
bool WritePng(const std::string& path, const ScreenImage& image, std::string& error);

// Writes what the display shows, one picture after another (the capture host's --png), as
// 320x200 in mode 13h and 720x400 in text mode. Mode 13h goes out as an 8-bit palette image
// of the 256 registers widened to 8 bits, which decodes to the same dots as RGB for a
// fraction of the work; while video memory has not been written since the last picture, its
// compressed pixels are kept and only the palette is written anew. Text mode goes out as RGB.
class ScreenPngWriter {
 public:
  bool Write(const std::string& path, const VgaView& video, std::string& error);

 private:
  std::vector<uint8_t> file_;  // the last mode-13h picture as a whole PNG file
  size_t paletteAt_ = 0;       // where its palette's 768 bytes start in file_
  uint64_t writes_ = 0;        // the adapter's count of memory writes it was made at; 0: none
};

}  // namespace wxowl
