// The half-block and quadrant symbols fitted straight from a cell's dots: of every way to split
// the cell's four quadrants between two colours, the one whose two mean colours show the dots
// with the least squared error in RGB. Exact for 24-bit colour; in fewer colours the means of
// the best split are rounded to the nearest palette colours (or tones).
#pragma once

#include <cstdint>

#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"

namespace wxowl {

// A colour's channels spread into 16-bit fields of one word (red, green, blue from the low end),
// so that the sums of a quadrant's 16 dots (at most 16 times 255, 4080) add up in one word.
inline uint64_t ChannelFields(uint32_t colour) {
  const uint64_t c = colour;
  return (c >> 16 & 255) | (c & 0xFF00) << 8 | (c & 255) << 32;
}

// A cell's 8x8 dots as the ChannelFields sums of each quadrant's 16 (top left, top right,
// bottom left, bottom right, as the bits of QuadrantMask). The fit depends on nothing else.
struct QuadrantSums {
  uint64_t Q[4];
};

// The cell for these sums. `set` is Half (the two halves either way) or Quadrants.
TerminalCell FitQuadrants(const QuadrantSums& sums, SymbolSet set, ColourDepth depth);

}  // namespace wxowl
