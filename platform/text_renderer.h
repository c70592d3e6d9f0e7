// Draws the 80x25 text page as a VGA does: 9x16 dots a cell, 720x400 in all.
#pragma once

#include <cstdint>

#include "platform/video_hardware.h"

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;

struct TextLook {
  bool CursorOn = true;  // the cursor's blink phase
  bool BlinkOn = true;   // the blink phase of characters with attribute bit 7
};

// `page` holds 4,000 bytes, `dac` 256 registers; `out` takes 720x400 pixels as 0x00RRGGBB.
void RenderTextPage(const uint8_t* page, const Rgb6* dac, const uint8_t* font, int cursorColumn,
                    int cursorRow, uint8_t cursorStart, uint8_t cursorEnd, TextLook look, uint32_t* out);

// The dot rows (0..15) a cursor of shape start..end in an 8-line cell covers; false for none.
bool CursorDotRows(uint8_t start, uint8_t end, int& first, int& last);
