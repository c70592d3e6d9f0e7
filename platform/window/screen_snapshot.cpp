#include "platform/window/screen_snapshot.h"

#include <cstring>

#include "platform/colour.h"
#include "platform/text_renderer.h"

bool ScreenSnapshot::State::operator==(const State& o) const {
  if (Mode != o.Mode || std::memcmp(Dac, o.Dac, sizeof Dac) != 0) return false;
  if (Mode == VideoHardware::GraphicsMode) return std::memcmp(Pixels, o.Pixels, sizeof Pixels) == 0;
  return std::memcmp(Page, o.Page, sizeof Page) == 0 && CursorColumn == o.CursorColumn &&
         CursorRow == o.CursorRow && CursorStart == o.CursorStart && CursorEnd == o.CursorEnd &&
         Look.CursorOn == o.Look.CursorOn && Look.BlinkOn == o.Look.BlinkOn;
}

ScreenSnapshot::ScreenSnapshot() : states_(2), text_(size_t(kTextWidth) * kTextHeight) {}

bool ScreenSnapshot::Take(VideoHardware& video, uint64_t vgaFrame) {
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
    next.CursorColumn = video.CursorColumn();
    next.CursorRow = video.CursorRow();
    next.CursorStart = video.CursorStart();
    next.CursorEnd = video.CursorEnd();
    // The cursor blinks every 16 frames, characters with attribute bit 7 every 32. A phase
    // that nothing on screen shows is held, so that it redraws nothing.
    bool blinking = false;
    for (uint32_t i = 1; i < VideoHardware::TextPageBytes && !blinking; i += 2) blinking = next.Page[i] & 0x80;
    next.Look.CursorOn = !video.CursorVisible() || (vgaFrame / 16) % 2 == 0;
    next.Look.BlinkOn = !blinking || (vgaFrame / 32) % 2 == 0;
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
  RenderTextPage(s.Page, s.Dac, textFont_, s.CursorColumn, s.CursorRow, s.CursorStart, s.CursorEnd, s.Look,
                 text_.data());
  textDrawn_ = true;
}

void ScreenSnapshot::Draw(PictureScaler& scaler, uint32_t* out, int pitch, int width, int height) {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PackedColour(s.Dac[i]);
    scaler.Draw(s.Pixels, colours, 320, 200, out, pitch, width, height);
  } else {
    RenderText();
    scaler.Draw(text_.data(), kTextWidth, kTextHeight, out, pitch, width, height);
  }
}

int ScreenSnapshot::Width() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? 320 : kTextWidth;
}

int ScreenSnapshot::Height() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? 200 : kTextHeight;
}

void ScreenSnapshot::DrawNative(uint32_t* out, int pitch) {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PackedColour(s.Dac[i]);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) out[size_t(y) * size_t(pitch) + size_t(x)] = colours[s.Pixels[y * 320 + x]];
  } else {
    RenderText();
    for (int y = 0; y < kTextHeight; ++y)
      std::memcpy(out + size_t(y) * size_t(pitch), text_.data() + size_t(y) * kTextWidth, kTextWidth * 4);
  }
}

ScreenImage ScreenSnapshot::Image() {
  const State& s = states_[size_t(shown_)];
  ScreenImage image;
  if (s.Mode == VideoHardware::GraphicsMode) {
    image.Width = 320;
    image.Height = 200;
    image.Pixels.resize(VideoHardware::ShownPixels);
    for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = PackedColour(s.Dac[s.Pixels[i]]);
  } else {
    RenderText();
    image.Width = kTextWidth;
    image.Height = kTextHeight;
    image.Pixels = text_;
  }
  return image;
}
