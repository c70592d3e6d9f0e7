// The four drawing procedures: ROM-font text into the graphics frame buffer, single cells of
// the text page, and the text cursor's visibility.
#pragma once

#include <cstdint>
#include <string_view>

#include "interface/video_hardware.h"

namespace wxowl {

// Draws the 8x8 glyph with its top row on row y + 1 and its left column on x; clear bits are
// transparent. Offsets wrap at 64 KiB.
void DrawGlyph(VideoHardware& video, uint8_t character, uint16_t x, uint16_t y, uint8_t colour);
// Characters 8 pixels apart, no clipping or wrapping at the right edge.
void DrawString(VideoHardware& video, std::string_view text, uint16_t x, uint16_t y, uint8_t colour);
// Column 0 of a row addresses column 80 of the row above.
void PutCell(VideoHardware& video, uint8_t character, uint8_t column, uint8_t row, uint8_t attribute);
void SetCursorVisible(VideoHardware& video, bool on);

}  // namespace wxowl
