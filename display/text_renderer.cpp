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

void PackTextColours(const Rgb6* dac, uint32_t* out) {
  for (uint8_t k = 0; k < 16; ++k) out[k] = PackedColour(dac[TextColourRegister(k)]);
}

TextPainter::TextPainter(const TextPage& page, TextLook look) : page_(page), look_(look) {
  PackTextColours(page.Dac, colours_);
  cursorShown_ = look.CursorOn && CursorDotRows(page.Cursor.Start, page.Cursor.End, cursorFirst_, cursorLast_);
}

void TextPainter::Cell(int column, int row, uint32_t* out) const {
  const uint8_t code = page_.Cells[(row * 80 + column) * 2];
  const uint8_t attr = page_.Cells[(row * 80 + column) * 2 + 1];
  const auto [fg, bg] = AttributeColours(attr, colours_, look_.BlinkOn);
  // Line-drawing characters repeat their eighth column into the ninth.
  const bool extend = code >= 0xC0 && code <= 0xDF;
  const bool cursorHere = cursorShown_ && column + 1 == page_.Cursor.Column && row + 1 == page_.Cursor.Row;
  for (int y = 0; y < kCellDotsDown; ++y) {
    const uint8_t bits = page_.Font[code * 16 + y];
    const bool cursorLine = cursorHere && y >= cursorFirst_ && y <= cursorLast_;
    uint32_t* dst = out + (row * kCellDotsDown + y) * kTextDotsAcross + column * kCellDotsAcross;
    for (int x = 0; x < 8; ++x) dst[x] = cursorLine || (bits & (0x80 >> x)) ? fg : bg;
    dst[8] = cursorLine || (extend && (bits & 1)) ? fg : bg;
  }
}

void RenderTextPage(const TextPage& text, TextLook look, uint32_t* out) {
  const TextPainter painter(text, look);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) painter.Cell(column, row, out);
}

}  // namespace wxowl
