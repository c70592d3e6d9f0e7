// What the adapter shows at one moment, copied for a presenter: the shown pixels or the text
// page, the colour registers, the cursor, and the blink phases of the text mode. Every host's
// picture (the window, screenshots, PNGs, videos) is drawn from one of these.
#pragma once

#include <cstdint>
#include <vector>

#include "display/screen_fit.h"
#include "display/screen_image.h"
#include "display/text_renderer.h"
#include "vga/vga_view.h"

namespace wxowl {

class ScreenSnapshot {
 public:
  ScreenSnapshot();
  // Copies the adapter's state as of VGA frame `vgaFrame` (which sets the blink phases);
  // true when the picture differs from the last one taken.
  bool Take(const VgaView& video, uint64_t vgaFrame);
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
    CursorState Cursor;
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

}  // namespace wxowl
