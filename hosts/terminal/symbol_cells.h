// The picture as block symbols (half blocks, quadrants, sextants) through chafa, cell by cell.
//
// The picture is scaled to chafa's 8x8 dots a cell, each dot the nearest pixel, and each
// cell's dots are looked up among the cells worked out before: the show animates only its
// colour registers, and most cells (the twinkling static with its four phases, the
// lettering) come back to the same colours again and again. Only cells not seen lately go
// to chafa, packed side by side into a strip, which costs the same per cell as a whole
// picture but no more than the new cells need.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/terminal/cell_screen.h"

namespace wxowl {

enum class SymbolSet { Half, Quadrants, Sextants };

class SymbolCells {
 public:
  SymbolCells(SymbolSet set, ColourDepth depth);
  ~SymbolCells();
  SymbolCells(const SymbolCells&) = delete;
  SymbolCells& operator=(const SymbolCells&) = delete;

  void Layout(int columns, int rows);
  // `rgb` holds 320x200 colours as 0x00RRGGBB; `cells` gets columns x rows, row by row.
  void Draw(const uint32_t* rgb, std::vector<TerminalCell>& cells);
  // How many cells chafa has worked out so far (the rest came from what it did before).
  uint64_t CellsWorkedOut() const { return workedOut_; }

 private:
  struct Chafa;
  static constexpr int kStripCells = 32;
  struct Pending {
    size_t Cell;
    uint64_t Key;
  };
  struct Known {
    uint64_t Key = 0;  // 0: an empty slot
    TerminalCell Value;
    uint32_t Used = 0;  // the frame that last used it
  };
  void Flush(std::vector<TerminalCell>& cells);
  // The two slots a digest may stand in; a new cell takes the one used longer ago.
  Known* Pair(uint64_t key) { return &known_[key & (known_.size() - 2)]; }

  ColourDepth depth_;
  std::unique_ptr<Chafa> chafa_;
  int columns_ = 0, rows_ = 0;
  std::vector<int> dotX_, dotY_;  // the picture pixel each dot shows
  std::vector<uint8_t> strip_;    // kStripCells cells of 8x8 RGBA dots side by side
  std::vector<Pending> pending_;
  // The cells worked out lately, in pairs of slots chosen by a digest's low bits.
  std::vector<Known> known_;
  uint32_t frame_ = 0;
  uint64_t workedOut_ = 0;
};

}  // namespace wxowl
