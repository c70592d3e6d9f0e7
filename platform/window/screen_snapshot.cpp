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

bool ScreenSnapshot::Take(const VideoHardware& video, uint64_t vgaFrame) {
  State& next = states_[size_t(1 - shown_)];
  textFont_ = video.TextFont();
  next.Mode = video.Mode();
  video.CopyDac(next.Dac);
  if (next.Mode == VideoHardware::GraphicsMode) {
    video.CopyShownPixels(next.Pixels);
  } else {
    video.CopyTextPage(next.Page);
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
  if (!first_ && next == states_[size_t(shown_)]) return false;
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
