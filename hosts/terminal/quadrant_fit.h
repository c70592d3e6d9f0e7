// The half-block and quadrant symbols fitted straight from a cell's dots: of every way to split
// the cell's four quadrants between two colours, the one whose two mean colours show the dots
// with the least squared error in RGB. Exact for 24-bit colour; in 256 colours the means of
// the best split are rounded to the nearest palette colours.
#pragma once

#include <cstdint>

#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"

namespace wxowl {

// How many of a cell's 8x8 dots show one colour register, in each quadrant (as bits of
// QuadrantMask: top left, top right, bottom left, bottom right).
struct RegisterDots {
  uint8_t Register;
  uint8_t InQuadrant[4];
};

// The cell for `count` registers whose dots make up the 64 of the cell, `colours` the 256
// registers as 0x00RRGGBB. `set` is Half (the two halves either way) or Quadrants.
TerminalCell FitQuadrants(const RegisterDots* dots, int count, const uint32_t* colours, SymbolSet set,
                          ColourDepth depth);

}  // namespace wxowl
