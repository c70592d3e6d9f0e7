// What the display shows, as an image: 320x200 in mode 13h, 720x400 in text mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_renderer.h"
#include "platform/video_hardware.h"

struct ScreenImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB
};

ScreenImage CaptureScreen(const VideoHardware& video, TextLook look = {});
