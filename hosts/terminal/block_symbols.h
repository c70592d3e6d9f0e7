// The block symbols pictures are drawn with in a terminal (half blocks, quadrants, sextants):
// which part of a cell each one covers in its foreground colour.
#pragma once

namespace wxowl {

// The symbols a picture in cells may use: half blocks; quadrants (with the halves); sextants
// (with the vertical halves).
enum class SymbolSet { Half, Quadrants, Sextants };

// The quadrant symbols by the quadrants they cover: bit 0 top left, 1 top right, 2 bottom
// left, 3 bottom right. 0 is a space, 15 the full block.
constexpr char32_t kQuadrantSymbols[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                           U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                           U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// The quadrants `c` covers, or -1 when it is no quadrant symbol (nor a half, a space or the
// full block).
constexpr int QuadrantMask(char32_t c) {
  // U+2580 to U+259F: the halves, the eighths, the shades and the quadrants.
  constexpr signed char kBlocks[32] = {3,  -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1, 5,  -1, -1, -1,
                                       10, -1, -1, -1, -1, -1, 4,  8,  1,  13, 9,  7,  11, 2,  6,  14};
  if (c == U' ') return 0;
  return c >= 0x2580 && c <= 0x259F ? kBlocks[c - 0x2580] : -1;
}

// The sextants `c` covers, bit 0 top left to bit 5 bottom right, row by row, or -1 when it is
// no sextant symbol (the two vertical halves, the space and the full block are elsewhere).
constexpr int SextantMask(char32_t c) {
  if (c < 0x1FB00 || c > 0x1FB3B) return -1;
  int pattern = int(c - 0x1FB00) + 1;
  if (pattern >= 21) ++pattern;
  if (pattern >= 42) ++pattern;
  return pattern;
}

// The symbol that shows the other colour where `c` shows one and the same cells as `c` with
// its colours swapped (a quadrant, a half, a sextant, the space or the full block); 0 for none.
constexpr char32_t Complement(char32_t c) {
  if (const int mask = QuadrantMask(c); mask >= 0) return kQuadrantSymbols[15 - mask];
  if (const int mask = SextantMask(c); mask >= 0) {
    const int other = 63 - mask;
    if (other == 21) return U'\u258C';
    if (other == 42) return U'\u2590';
    return char32_t(0x1FB00 + other - 1 - (other > 21) - (other > 42));
  }
  return 0;
}

// Whether `c` covers the point (fx, fy) of its cell, both from 0 to 1 (left to right, top to
// bottom); false in `isBlock` when `c` is no block symbol.
constexpr bool BlockCovers(char32_t c, double fx, double fy, bool& isBlock) {
  isBlock = true;
  if (const int mask = QuadrantMask(c); mask >= 0) return (mask >> ((fy < 0.5 ? 0 : 2) + (fx < 0.5 ? 0 : 1))) & 1;
  if (const int mask = SextantMask(c); mask >= 0) return (mask >> (int(fy * 3) * 2 + int(fx * 2))) & 1;
  if (c == 0x2594) return fy < 0.125;   // upper eighth
  if (c == 0x2595) return fx >= 0.875;  // right eighth
  if (c > 0x2580 && c < 0x2588) return fy >= 1.0 - (c - 0x2580) / 8.0;  // lower eighths
  if (c > 0x2588 && c < 0x2590) return fx < (0x2590 - c) / 8.0;        // left eighths
  isBlock = false;
  return false;
}

}  // namespace wxowl
