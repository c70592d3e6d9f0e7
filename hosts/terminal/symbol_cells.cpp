#include "hosts/terminal/symbol_cells.h"

#include <algorithm>
#include <bit>

#include "hosts/terminal/chafa_strip.h"

namespace wxowl {

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kDots = ChafaStrip::kDots;
constexpr size_t kKnownCells = 1 << 17;

// A colour spread over 64 bits (the finaliser of SplitMix64): colours that differ in any bit
// differ in about half the bits of their digests.
uint64_t Mixed(uint32_t colour) {
  uint64_t z = colour + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

SymbolCells::SymbolCells(SymbolSet set, ColourDepth depth) : set_(set), depth_(depth) {
  if (set == SymbolSet::Sextants) {
    chafa_ = std::make_unique<ChafaStrip>(set, depth);
    known_.resize(kKnownCells);
  }
}

SymbolCells::~SymbolCells() = default;

void SymbolCells::Layout(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  dotX_.resize(size_t(columns) * kDots);
  dotY_.resize(size_t(rows) * kDots);
  for (size_t x = 0; x < dotX_.size(); ++x) dotX_[x] = int((2 * x + 1) * kWidth / (2 * dotX_.size()));
  for (size_t y = 0; y < dotY_.size(); ++y) dotY_[y] = int((2 * y + 1) * kHeight / (2 * dotY_.size()));
  // Each cell's picture pixels and how many of its dots show each of them in each quadrant:
  // in a large terminal one pixel makes many dots of a cell, and the pixels are read once each.
  pixelFirst_.assign(size_t(columns) * size_t(rows) + 1, 0);
  pixelDots_.clear();
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx < columns; ++cx) {
      const size_t cell = size_t(cy) * size_t(columns) + size_t(cx);
      const uint32_t start = uint32_t(pixelDots_.size());
      for (int dy = 0; dy < kDots; ++dy)
        for (int dx = 0; dx < kDots; ++dx) {
          const uint32_t offset = uint32_t(dotY_[size_t(cy * kDots + dy)] * kWidth + dotX_[size_t(cx * kDots + dx)]);
          auto same = [offset](const PixelDots& p) { return p.Offset == offset; };
          auto at = std::find_if(pixelDots_.begin() + start, pixelDots_.end(), same);
          if (at == pixelDots_.end()) at = pixelDots_.insert(at, PixelDots{offset, {0, 0, 0, 0}});
          ++at->InQuadrant[(dy < kDots / 2 ? 0 : 2) + (dx < kDots / 2 ? 0 : 1)];
        }
      pixelFirst_[cell + 1] = uint32_t(pixelDots_.size());
    }
  held_ = false;
}

void SymbolCells::Hold(const uint8_t* pixels) {
  const size_t cellCount = size_t(columns_) * size_t(rows_);
  first_.assign(cellCount + 1, 0);
  registers_.clear();
  if (chafa_) dots_.resize(cellCount * kDots * kDots);
  recent_.assign(chafa_ ? 0 : cellCount, Recent{});
  uint32_t slot[256];  // where each register stands among the cell's, while it is held
  std::fill(slot, slot + 256, UINT32_MAX);
  // The cell's entry for a register, new at its first dot in the cell.
  auto entry = [this, &slot](uint8_t index, uint32_t start) -> RegisterDots& {
    if (slot[index] < start || slot[index] >= registers_.size() || registers_[slot[index]].Register != index) {
      slot[index] = uint32_t(registers_.size());
      registers_.push_back({index, {0, 0, 0, 0}});
    }
    return registers_[slot[index]];
  };
  for (int cy = 0; cy < rows_; ++cy)
    for (int cx = 0; cx < columns_; ++cx) {
      const size_t cell = size_t(cy) * size_t(columns_) + size_t(cx);
      const uint32_t start = uint32_t(registers_.size());
      if (!chafa_) {
        for (uint32_t p = pixelFirst_[cell]; p < pixelFirst_[cell + 1]; ++p) {
          const PixelDots& pixel = pixelDots_[p];
          RegisterDots& dots = entry(pixels[pixel.Offset], start);
          for (int q = 0; q < 4; ++q) dots.InQuadrant[q] += pixel.InQuadrant[q];
        }
        first_[cell + 1] = uint32_t(registers_.size());
        continue;
      }
      for (int dy = 0; dy < kDots; ++dy) {
        const uint8_t* row = pixels + dotY_[size_t(cy * kDots + dy)] * kWidth;
        for (int dx = 0; dx < kDots; ++dx) {
          const uint8_t index = row[dotX_[size_t(cx * kDots + dx)]];
          dots_[cell * kDots * kDots + size_t(dy * kDots + dx)] = index;
          ++entry(index, start).InQuadrant[(dy < kDots / 2 ? 0 : 2) + (dx < kDots / 2 ? 0 : 1)];
        }
      }
      first_[cell + 1] = uint32_t(registers_.size());
    }
}

void SymbolCells::Draw(const uint8_t* pixels, bool pixelsChanged, const uint32_t* colours,
                       std::vector<TerminalCell>& cells) {
  const bool all = pixelsChanged || !held_;
  if (all) {
    Hold(pixels);
    held_ = true;
  }
  // Each register's colour as a 64-bit digest of its own, and whether it changed.
  bool changed[256];
  uint64_t digest[256];
  for (int k = 0; k < 256; ++k) {
    changed[k] = all || colours[k] != colours_[k];
    digest[k] = Mixed(colours[k]);
  }
  std::copy(colours, colours + 256, colours_);
  cells.resize(size_t(columns_) * size_t(rows_));
  ++frame_;
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    const RegisterDots* begin = registers_.data() + first_[cell];
    const RegisterDots* end = registers_.data() + first_[cell + 1];
    // Whether a register of the cell changed, and a digest of the colours of its registers in
    // their order to look its fit up by (never 0): rotating at each register costs less than
    // a multiplication, and the registers' own digests are mixed already.
    bool dirty = false;
    uint64_t key = 0;
    for (const RegisterDots* r = begin; r != end; ++r) {
      dirty |= changed[r->Register];
      key = std::rotl(key, 5) ^ digest[r->Register];
    }
    if (!dirty) continue;
    if (chafa_)
      ByChafa(cell, colours, cells);
    else
      Fit(cell, key | 1, colours, cells);
  }
  Flush(cells);
}

void SymbolCells::Fit(size_t cell, uint64_t key, const uint32_t* colours, std::vector<TerminalCell>& cells) {
  const RegisterDots* begin = registers_.data() + first_[cell];
  const int count = int(first_[cell + 1] - first_[cell]);
  Recent& recent = recent_[cell];
  for (int i = 0; i < Recent::kFits; ++i)
    if (recent.Key[i] == key) {
      cells[cell] = recent.Cell[i];
      return;
    }
  cells[cell] = FitQuadrants(begin, count, colours, set_, depth_);
  recent.Key[recent.Next] = key;
  recent.Cell[recent.Next] = cells[cell];
  recent.Next = (recent.Next + 1) % Recent::kFits;
  ++workedOut_;
}

void SymbolCells::ByChafa(size_t cell, const uint32_t* colours, std::vector<TerminalCell>& cells) {
  // The cell's dot colours, and their digest to look the cell up by.
  uint32_t block[kDots * kDots];
  for (int i = 0; i < kDots * kDots; ++i) block[i] = colours[dots_[cell * kDots * kDots + size_t(i)]];
  const uint64_t key = ChafaStrip::Digest(block);
  Known* pair = Pair(key);
  if (Known* known = pair[0].Key == key ? &pair[0] : pair[1].Key == key ? &pair[1] : nullptr) {
    known->Used = frame_;
    cells[cell] = known->Value;
    return;
  }
  chafa_->Put(int(pending_.size()), block);
  pending_.push_back({cell, key});
  if (pending_.size() == size_t(ChafaStrip::kCells)) Flush(cells);
}

void SymbolCells::Flush(std::vector<TerminalCell>& cells) {
  if (pending_.empty()) return;
  TerminalCell fitted[ChafaStrip::kCells];
  chafa_->Fit(int(pending_.size()), fitted);
  for (size_t i = 0; i < pending_.size(); ++i) {
    cells[pending_[i].Cell] = fitted[i];
    Known* pair = Pair(pending_[i].Key);
    pair[pair[1].Used < pair[0].Used ? 1 : 0] = {pending_[i].Key, fitted[i], frame_};
  }
  workedOut_ += pending_.size();
  pending_.clear();
}

}  // namespace wxowl
