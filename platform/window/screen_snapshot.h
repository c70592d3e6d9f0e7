// What the adapter shows at one moment, copied for the window: the shown pixels or the text
// page, the colour registers, the cursor, and the blink phases of the text mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen_image.h"
#include "platform/video_hardware.h"
#include "platform/window/screen_fit.h"

// The VGA's vertical refresh in its 70 Hz modes.
constexpr double kVgaFrameHz = 70.086;

class ScreenSnapshot {
 public:
  ScreenSnapshot();
  // Copies the adapter's state as of VGA frame `vgaFrame` (which sets the blink phases);
  // true when the picture differs from the last one taken.
  bool Take(VideoHardware& video, uint64_t vgaFrame);
  // Draws the last picture taken into a window's pixels, scaled into its 4:3 box.
  void Draw(PictureScaler& scaler, uint32_t* out, int pitch, int width, int height);
  // The last picture taken dot for dot: Width() x Height() pixels, rows `pitch` pixels apart.
  void DrawNative(uint32_t* out, int pitch);
  int Width() const;
  int Height() const;
  // The last picture taken, dot for dot.
  ScreenImage Image();

 private:
  struct State {
    uint8_t Mode = 0;
    uint8_t Pixels[VideoHardware::ShownPixels] = {};
    uint8_t Page[VideoHardware::TextPageBytes] = {};
    Rgb6 Dac[256] = {};
    int CursorColumn = 0, CursorRow = 0;
    uint8_t CursorStart = 0, CursorEnd = 0;
    TextLook Look;
    bool operator==(const State&) const;
  };
  void RenderText();

  std::vector<State> states_;  // the picture shown and the one being taken, in turn
  int shown_ = 0;
  bool first_ = true;
  std::vector<uint32_t> text_;  // the text page drawn in colour
  bool textDrawn_ = false;
  const uint8_t* textFont_ = nullptr;
};
