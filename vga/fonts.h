// The adapter's two glyph sets, embedded at build time.
#pragma once

#include <cstdint>

namespace wxowl {

// The ROM's 8x8 glyphs for codes 0..127: glyph k at byte 8k, byte r is pixel row r, bit 7 leftmost.
extern const uint8_t RomFont8x8[1024];
// The text mode's 8x16 glyphs of code page 437: glyph k at byte 16k.
extern const uint8_t TextFont8x16[4096];

}  // namespace wxowl
