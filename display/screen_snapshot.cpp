#include "display/screen_snapshot.h"

#include <cstring>

#include "display/colour.h"
#include "display/vga_timing.h"

namespace wxowl {

bool ScreenSnapshot::State::operator==(const State& o) const {
  if (Mode != o.Mode || std::memcmp(Dac, o.Dac, sizeof Dac) != 0) return false;
  if (Mode == VideoHardware::GraphicsMode) return std::memcmp(Pixels, o.Pixels, sizeof Pixels) == 0;
  return std::memcmp(Page, o.Page, sizeof Page) == 0 && Cursor.Column == o.Cursor.Column &&
         Cursor.Row == o.Cursor.Row && Cursor.Start == o.Cursor.Start && Cursor.End == o.Cursor.End &&
         Look.CursorOn == o.Look.CursorOn && Look.BlinkOn == o.Look.BlinkOn;
}

ScreenSnapshot::ScreenSnapshot() : states_(2), text_(size_t(kTextDotsAcross) * kTextDotsDown) {}

bool ScreenSnapshot::Take(const VgaView& video, uint64_t vgaFrame) {
  State& next = states_[size_t(1 - shown_)];
  const State& shown = states_[size_t(shown_)];
  textFont_ = video.TextFont();
  // Taken before the copy: a write during the copy is seen again at the next frame.
  const bool written = video.TakeMemoryWritten() || first_;
  next.Mode = video.Mode();
  video.CopyDac(next.Dac);
  if (next.Mode == VideoHardware::GraphicsMode) {
    if (written)
      video.CopyShownPixels(next.Pixels);
    else
      std::memcpy(next.Pixels, shown.Pixels, sizeof next.Pixels);
  } else {
    if (written)
      video.CopyTextPage(next.Page);
    else
      std::memcpy(next.Page, shown.Page, sizeof next.Page);
    next.Cursor = video.Cursor();
    // A blink phase that nothing on screen shows is held, so that it redraws nothing.
    bool blinking = false;
    for (uint32_t i = 1; i < VideoHardware::TextPageBytes && !blinking; i += 2) blinking = next.Page[i] & 0x80;
    next.Look.CursorOn = !next.Cursor.Visible() || CursorBlinkOn(vgaFrame);
    next.Look.BlinkOn = !blinking || AttributeBlinkOn(vgaFrame);
  }
  if (!first_ && next == shown) return false;
  first_ = false;
  shown_ = 1 - shown_;
  textDrawn_ = false;
  return true;
}

void ScreenSnapshot::RenderText() {
  if (textDrawn_) return;
  const State& s = states_[size_t(shown_)];
  RenderTextPage({s.Page, s.Dac, textFont_, s.Cursor}, s.Look, text_.data());
  textDrawn_ = true;
}

void ScreenSnapshot::Draw(PictureScaler& scaler, uint32_t* out, int pitch, int width, int height) {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PackedColour(s.Dac[i]);
    scaler.Draw(s.Pixels, colours, VideoHardware::ScreenWidth, VideoHardware::ScreenHeight, out, pitch, width, height);
  } else {
    RenderText();
    scaler.Draw(text_.data(), kTextDotsAcross, kTextDotsDown, out, pitch, width, height);
  }
}

int ScreenSnapshot::Width() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? VideoHardware::ScreenWidth : kTextDotsAcross;
}

int ScreenSnapshot::Height() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? VideoHardware::ScreenHeight : kTextDotsDown;
}

void ScreenSnapshot::DrawNative(uint32_t* out, int pitch) {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PackedColour(s.Dac[i]);
    constexpr int w = VideoHardware::ScreenWidth;
    for (int y = 0; y < VideoHardware::ScreenHeight; ++y)
      for (int x = 0; x < w; ++x) out[size_t(y) * size_t(pitch) + size_t(x)] = colours[s.Pixels[y * w + x]];
  } else {
    RenderText();
    for (int y = 0; y < kTextDotsDown; ++y)
      std::memcpy(out + size_t(y) * size_t(pitch), text_.data() + size_t(y) * kTextDotsAcross, kTextDotsAcross * 4);
  }
}

ScreenImage ScreenSnapshot::Image() {
  const State& s = states_[size_t(shown_)];
  ScreenImage image;
  if (s.Mode == VideoHardware::GraphicsMode) {
    image.Width = VideoHardware::ScreenWidth;
    image.Height = VideoHardware::ScreenHeight;
    image.Pixels.resize(VideoHardware::ShownPixels);
    for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = PackedColour(s.Dac[s.Pixels[i]]);
  } else {
    RenderText();
    image.Width = kTextDotsAcross;
    image.Height = kTextDotsDown;
    image.Pixels = text_;
  }
  return image;
}

}  // namespace wxowl
