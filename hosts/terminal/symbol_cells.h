// The picture as block symbols (half blocks, quadrants, sextants), cell by cell.
//
// The picture is scaled to 8x8 dots a cell, each dot the nearest pixel. The show animates
// mostly its colour registers, so what a cell holds (which register each dot shows) is worked
// out only when video memory changes, and a cell is fitted again only when a register it
// shows has changed, and only when its quadrants' colours have not been seen lately (also
// across a change of the pixels): the twinkling static with its four phases and the lettering
// come back to the same colours again and again. Half blocks and quadrants are fitted directly
// from the sums of each quadrant's colours; sextants go to chafa.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"

namespace wxowl {

class ChafaStrip;

class SymbolCells {
 public:
  SymbolCells(SymbolSet set, ColourDepth depth);
  ~SymbolCells();
  SymbolCells(const SymbolCells&) = delete;
  SymbolCells& operator=(const SymbolCells&) = delete;

  void Layout(int columns, int rows);
  // `pixels` holds the 320x200 register indices, `colours` the 256 registers as 0x00RRGGBB;
  // `pixelsChanged` says whether the pixels differ from the last call's. `cells` keeps the
  // columns x rows cells of the last call, row by row, and gets those that changed.
  void Draw(const uint8_t* pixels, bool pixelsChanged, const uint32_t* colours, std::vector<TerminalCell>& cells);
  // How many cells were fitted so far (the others stayed as they were, or came from what chafa
  // worked out before).
  uint64_t CellsWorkedOut() const { return workedOut_; }

 private:
  struct Pending {
    size_t Cell;
    uint64_t Key;
  };
  // The last few fits of one cell, by a digest of its quadrants' sums: the twinkle brings each
  // cell back to the same colours every four frames.
  struct Recent {
    static constexpr int kFits = 4;
    uint64_t Key[kFits] = {};
    TerminalCell Cell[kFits];
    int Next = 0;
  };
  struct Known {
    uint64_t Key = 0;  // 0: an empty slot
    TerminalCell Value;
    uint32_t Used = 0;  // the frame that last used it
  };
  // A picture pixel, or a colour register, and how many dots of one quadrant show it.
  template <typename Index>
  struct Dots {
    Index Of;
    uint8_t Count;
  };
  using Registers = std::array<uint64_t, 4>;  // a set of the 256 registers, as bits
  void Hold(const uint8_t* pixels);
  void Fit(size_t cell, const uint64_t* fields, std::vector<TerminalCell>& cells);
  void ByChafa(size_t cell, const uint32_t* colours, std::vector<TerminalCell>& cells);
  void Flush(std::vector<TerminalCell>& cells);
  // The two slots a digest may stand in; a new cell takes the one used longer ago.
  Known* Pair(uint64_t key) { return &known_[key & (known_.size() - 2)]; }

  SymbolSet set_;
  ColourDepth depth_;
  int columns_ = 0, rows_ = 0;
  std::vector<int> dotX_, dotY_;  // the picture pixel each dot shows
  // Quadrant q of cell c is entry 4 c + q of these: its pixels from pixelFirst_[i] to
  // pixelFirst_[i + 1] in pixelDots_ (worked out once per layout: in a large terminal one pixel
  // makes many dots of a cell), and its registers likewise in registerDots_.
  std::vector<uint32_t> pixelFirst_, registerFirst_;
  std::vector<Dots<uint32_t>> pixelDots_;
  std::vector<Dots<uint8_t>> registerDots_;
  std::vector<Registers> uses_;  // each cell's registers
  std::vector<uint8_t> dots_;    // for chafa, the register of each cell's 64 dots
  std::vector<Recent> recent_;
  bool held_ = false;
  uint32_t colours_[256] = {};  // the registers of the last call

  std::unique_ptr<ChafaStrip> chafa_;  // sextants only
  std::vector<Pending> pending_;
  // The cells chafa worked out lately, in pairs of slots chosen by a digest's low bits.
  std::vector<Known> known_;
  uint32_t frame_ = 0;
  uint64_t workedOut_ = 0;
};

}  // namespace wxowl
