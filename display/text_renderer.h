// Draws the 80x25 text page as a VGA does: 9x16 dots a cell, 720x400 dots in all.
#pragma once

#include <cstdint>

#include "vga/vga_view.h"

namespace wxowl {

constexpr int kTextDotsAcross = 720;
constexpr int kTextDotsDown = 400;
constexpr int kCellDotsAcross = 9;
constexpr int kCellDotsDown = 16;

struct TextLook {
  bool CursorOn = true;  // the cursor's blink phase
  bool BlinkOn = true;   // the blink phase of characters with attribute bit 7
};

// What a text-mode picture is made of.
struct TextPage {
  const uint8_t* Cells = nullptr;  // 4,000 bytes: character and attribute of each cell
  const Rgb6* Dac = nullptr;       // the 256 colour registers
  const uint8_t* Font = nullptr;   // 8x16 glyphs, 16 bytes each
  CursorState Cursor;
};

// The 16 colours the attributes select, through the registers as they stand: `out` takes 16.
void PackTextColours(const Rgb6* dac, uint32_t* out);

struct CellColours {
  uint32_t Fg, Bg;
};
// The colours of a cell with this attribute, from the 16 that PackTextColours gives: foreground
// bits 0-3, background bits 4-6; a character with bit 7 shows its background while the blink
// is off.
constexpr CellColours AttributeColours(uint8_t attribute, const uint32_t* textColours, bool blinkOn) {
  const uint32_t bg = textColours[(attribute >> 4) & 7];
  return {(attribute & 0x80) && !blinkOn ? bg : textColours[attribute & 15], bg};
}

// Draws cells of one page in one look into a 720x400 picture of 0x00RRGGBB dots.
class TextPainter {
 public:
  TextPainter(const TextPage& page, TextLook look);
  // The cell at 0-based `column`, `row`.
  void Cell(int column, int row, uint32_t* out) const;

 private:
  const TextPage& page_;
  TextLook look_;
  uint32_t colours_[16];
  int cursorFirst_ = 0, cursorLast_ = -1;
  bool cursorShown_ = false;
};

// `out` takes 720x400 dots as 0x00RRGGBB.
void RenderTextPage(const TextPage& page, TextLook look, uint32_t* out);

// The dot rows (0..15) a cursor of shape start..end in an 8-line cell covers; false for none.
bool CursorDotRows(uint8_t start, uint8_t end, int& first, int& last);

}  // namespace wxowl
