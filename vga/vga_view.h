// How presenters, screenshots and tests read the adapter: what the display shows at this
// moment, without any of the calls that change it.
#pragma once

#include <chrono>
#include <cstdint>

#include "vga/vga_adapter.h"

namespace wxowl {

struct CursorState {
  int Column = 1, Row = 1;  // 1-based
  uint8_t Start = 6, End = 7;  // scan lines in an 8-line cell
  // The adapter shows no cursor when the start line lies below the end line or outside the cell.
  bool Visible() const { return Start <= End && Start < 8; }
};

class VgaView {
 public:
  VgaView(const VgaAdapter& adapter) : vga_(&adapter) {}  // NOLINT: every adapter can be viewed

  uint8_t Mode() const { return vga_->mode_.load(std::memory_order_acquire); }
  bool Graphics() const { return Mode() == VideoHardware::GraphicsMode; }
  Rgb6 DacEntry(uint8_t index) const;
  CursorState Cursor() const;
  uint8_t Frame(uint16_t offset) const { return vga_->Frame(offset); }
  uint8_t Text(uint16_t offset) const { return vga_->Text(offset); }
  // The text mode's 8x16 glyphs of code page 437, 16 bytes a glyph.
  const uint8_t* TextFont() const;

  // Copies: the 64,000 shown pixels, the 4,000-byte text page, the 256 registers.
  void CopyShownPixels(uint8_t* out) const;
  void CopyTextPage(uint8_t* out) const;
  void CopyDac(Rgb6* out) const;
  // Grows with every write of video memory (never 0). For any number of readers, each of
  // which keeps what it worked out from the memory until this moves on: read it before the
  // memory, and a write during the read is seen at the next look.
  uint64_t MemoryWrites() const { return vga_->memoryWrites_.load(std::memory_order_acquire); }
  // For one presenter that sleeps while nothing changes. TakeChanged: true when anything the
  // adapter shows (memory, registers, mode, cursor) may have changed since the last call.
  // SleepUntilChanged, after a TakeChanged and a copy, gives when to look again: `soonest` when
  // a change has come since; else the presenter sleeps until then, or until the adapter's wake
  // (max(): only the wake). While the writer is in a delay the presenter looks by itself just
  // after it goes on, when its next changes are made, and the writer need not wake it for them;
  // otherwise (a wait for a key, the writer's end) the wake comes at its first settle after a
  // change.
  bool TakeChanged() const { return vga_->changes_.exchange(0, std::memory_order_acq_rel) & VgaAdapter::kChangedBit; }
  std::chrono::steady_clock::time_point SleepUntilChanged(std::chrono::steady_clock::time_point soonest) const;

 private:
  const VgaAdapter* vga_;
};

}  // namespace wxowl
