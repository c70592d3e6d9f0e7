// Draws the 80x25 text page as a VGA does: 9x16 dots a cell, 720x400 dots in all.
#pragma once

#include <cstdint>

#include "vga/vga_view.h"

namespace wxowl {

constexpr int kTextDotsAcross = 720;
constexpr int kTextDotsDown = 400;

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

// `out` takes 720x400 dots as 0x00RRGGBB.
void RenderTextPage(const TextPage& page, TextLook look, uint32_t* out);

// The dot rows (0..15) a cursor of shape start..end in an 8-line cell covers; false for none.
bool CursorDotRows(uint8_t start, uint8_t end, int& first, int& last);

}  // namespace wxowl
