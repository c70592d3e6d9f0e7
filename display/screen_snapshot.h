// What the adapter shows at one moment, copied for a presenter: the shown pixels or the text
// page, the colour registers, the cursor, and the blink phases of the text mode, kept as a
// picture in the program's own dots (320x200 or 720x400). Every host's picture (the window,
// screenshots, PNGs, videos) is drawn from one of these.
//
// Each Take works out which parts of the picture changed, and recolours only those: the
// blocks of 16x8 dots of a graphics picture whose pixels or colours changed (most of the
// show's changes are colours, and its static, its face and its lettering lie side by side
// in the same rows), the text cells whose character, attribute, colours, blink or cursor
// changed. Most of the show changes colour registers
// only, so the palette is expanded once per change, never per dot of a window. A graphics
// picture's dots are looked up from its colour numbers only when asked for: a window scales
// the numbers and looks them up in the same pass (Source()).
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
  int Width() const;
  int Height() const;
  // The last picture taken, dot for dot: Width() x Height() dots of 0x00RRGGBB.
  const uint32_t* Picture() const;
  // The same picture to scale: in the graphics mode its colour numbers and colours, which
  // spares the dots' lookup; in the text mode its dots.
  PictureSource Source() const;
  // The parts of the picture (in its own dots) that the last Take returning true changed;
  // the whole picture after the first Take or a change of mode.
  const std::vector<FitRect>& Changes() const { return changes_; }
  // The VGA frame after `vgaFrame` at which the picture changes by itself (a blink step of
  // a cursor or a character shown), or UINT64_MAX when nothing on it blinks.
  uint64_t NextBlinkFrame(uint64_t vgaFrame) const;
  // The last picture taken, dot for dot.
  ScreenImage Image() const;

 private:
  struct State {
    uint8_t Mode = 0;
    uint8_t Pixels[VideoHardware::ShownPixels] = {};
    uint8_t Page[VideoHardware::TextPageBytes] = {};
    Rgb6 Dac[256] = {};
    uint32_t Colours[256] = {};  // the registers as 0x00RRGGBB
    CursorState Cursor;
    TextLook Look;
    bool Blinking = false;  // some cell has attribute bit 7
  };
  void ChangedGraphics(const State& next, const State& shown, bool whole, bool samePixels);
  void ChangedText(const State& next, const State& shown, bool whole);

  std::vector<State> states_;  // the picture shown and the one being taken, in turn
  int shown_ = 0;
  bool first_ = true;
  uint64_t writesSeen_ = 0;  // the adapter's count of memory writes at the last picture taken
  const uint8_t* textFont_ = nullptr;
  mutable std::vector<uint32_t> picture_;
  // Graphics rows of picture_ whose dots have not been looked up since they changed.
  mutable std::vector<uint8_t> staleRows_;
  std::vector<FitRect> changes_;
  // Which of the 256 colours each graphics block uses, four 64-bit words a block, row by row.
  std::vector<uint64_t> blockColours_;
  // Both states hold the same pixels (the last Take found none changed).
  bool samePixels_ = false;
};

}  // namespace wxowl
