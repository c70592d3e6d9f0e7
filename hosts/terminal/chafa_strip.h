// libchafa as the terminal uses it: one configuration for all its canvases, and a strip of
// cells, each worked out from its own 8x8 dots, for the symbols no direct fit is made for.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <vector>

#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"

namespace wxowl {

// A new configuration (the caller unrefs it): colours of this depth, the picture's own colours
// unaltered (no dithering, no contrast stretch). chafa runs on the calling thread: its pool
// costs more processor time than it saves on pictures this small.
ChafaCanvasConfig* NewChafaConfig(ColourDepth depth);

class ChafaStrip {
 public:
  static constexpr int kCells = 32;
  static constexpr int kDots = 8;  // chafa works on 8x8 dots a cell

  ChafaStrip(SymbolSet set, ColourDepth depth);
  ~ChafaStrip();
  ChafaStrip(const ChafaStrip&) = delete;
  ChafaStrip& operator=(const ChafaStrip&) = delete;

  // Cell `i` (below kCells) of the strip: 8x8 colours 0x00RRGGBB, row by row.
  void Put(int i, const uint32_t* dots);
  // Works out the first `count` cells put, as normalised cells, into `out`.
  void Fit(int count, TerminalCell* out);
  // A 64-bit FNV-1a digest of a cell's 8x8 colours (never 0), to know cells chafa has seen by:
  // chafa gives the same dots the same cell.
  static uint64_t Digest(const uint32_t* dots) {
    uint64_t key = 0xCBF29CE484222325ull;
    for (int i = 0; i < kDots * kDots; ++i) key = (key ^ dots[i]) * 0x100000001B3ull;
    return key | 1;
  }

 private:
  ColourDepth depth_;
  ChafaSymbolMap* symbols_;
  ChafaCanvasConfig* config_;
  ChafaCanvas* canvas_;
  std::vector<uint8_t> rgba_;  // kCells cells of 8x8 RGBA dots side by side
};

}  // namespace wxowl
