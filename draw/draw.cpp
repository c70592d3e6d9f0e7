#include "draw/draw.h"

namespace wxowl {

void DrawGlyph(VideoHardware& video, uint8_t character, uint16_t x, uint16_t y, uint8_t colour) {
  // The ROM holds glyphs for codes 0..127 only; the others draw nothing.
  if (character > 127) return;
  for (int r = 0; r <= 7; ++r) {
    const uint8_t bits = video.RomFont(uint16_t(character * 8 + r));
    for (int b = 0; b <= 7; ++b)
      if (bits & (0x80 >> b)) video.SetFrame(uint16_t((y + r + 1) * 320 + x + b), colour);
  }
}

void DrawString(VideoHardware& video, std::string_view text, uint16_t x, uint16_t y, uint8_t colour) {
  for (size_t i = 1; i <= text.size() && i <= 255; ++i)
    DrawGlyph(video, uint8_t(text[i - 1]), uint16_t(x + 8 * (i - 1)), y, colour);
}

void PutCell(VideoHardware& video, uint8_t character, uint8_t column, uint8_t row, uint8_t attribute) {
  const uint16_t index = uint16_t((row - 1) * 80 + (column - 1));
  video.SetText(uint16_t(2 * index), character);
  video.SetText(uint16_t(2 * index + 1), attribute);
}

void SetCursorVisible(VideoHardware& video, bool on) {
  if (on)
    video.SetCursorShape(6, 7);
  else
    video.SetCursorShape(14, 0);
}

}  // namespace wxowl
