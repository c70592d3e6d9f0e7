#include "display/text_renderer.h"

#include "display/colour.h"

namespace wxowl {

bool CursorDotRows(uint8_t start, uint8_t end, int& first, int& last) {
  if (start > end || start > 7) return false;
  // The BIOS scales the shape of an 8-line cell to the 16-line cell of the VGA text mode.
  first = 2 * start + 1;
  last = 2 * (end > 7 ? 7 : end);
  if (last < first) last = first;
  return true;
}

void RenderTextPage(const TextPage& text, TextLook look, uint32_t* out) {
  const uint8_t* page = text.Cells;
  const uint8_t* font = text.Font;
  uint32_t colours[16];
  for (uint8_t k = 0; k < 16; ++k) colours[k] = PackedColour(text.Dac[TextColourRegister(k)]);
  int cursorFirst = 0, cursorLast = -1;
  const bool cursorShown = look.CursorOn && CursorDotRows(text.Cursor.Start, text.Cursor.End, cursorFirst, cursorLast);
  const int cursorColumn = text.Cursor.Column, cursorRow = text.Cursor.Row;

  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const uint8_t code = page[(row * 80 + column) * 2];
      const uint8_t attr = page[(row * 80 + column) * 2 + 1];
      const uint32_t bg = colours[(attr >> 4) & 7];
      uint32_t fg = colours[attr & 15];
      if ((attr & 0x80) && !look.BlinkOn) fg = bg;
      // Line-drawing characters repeat their eighth column into the ninth.
      const bool extend = code >= 0xC0 && code <= 0xDF;
      const bool cursorHere = cursorShown && column + 1 == cursorColumn && row + 1 == cursorRow;
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = font[code * 16 + y];
        const bool cursorLine = cursorHere && y >= cursorFirst && y <= cursorLast;
        uint32_t* dst = out + (row * 16 + y) * kTextDotsAcross + column * 9;
        for (int x = 0; x < 8; ++x) dst[x] = cursorLine || (bits & (0x80 >> x)) ? fg : bg;
        dst[8] = cursorLine || (extend && (bits & 1)) ? fg : bg;
      }
    }
}

}  // namespace wxowl
