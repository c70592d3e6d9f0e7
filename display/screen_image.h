// What the display shows, as an image: 320x200 in mode 13h, 720x400 in text mode.
#pragma once

#include <cstdint>
#include <vector>

namespace wxowl {

class VgaView;

struct ScreenImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB
};

// The picture as the display shows it now, with both blink phases lit.
ScreenImage CaptureScreen(const VgaView& video);

}  // namespace wxowl
