#include "hosts/terminal/symbol_cells.h"

#include <algorithm>

#include "hosts/terminal/chafa_strip.h"
#include "hosts/terminal/quadrant_fit.h"

namespace wxowl {

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kDots = ChafaStrip::kDots;
constexpr size_t kKnownCells = 1 << 17;

// A word spread over 64 bits (the finaliser of SplitMix64): words that differ in any bit
// differ in about half the bits of their digests.
uint64_t Mixed(uint64_t value) {
  uint64_t z = value + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A set of the 256 registers, as bits: one more register in it, and whether two sets meet.
void Include(std::array<uint64_t, 4>& set, unsigned index) { set[index / 64] |= uint64_t(1) << (index % 64); }
bool Meet(const std::array<uint64_t, 4>& a, const std::array<uint64_t, 4>& b) {
  return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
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
  pixelFirst_.assign(size_t(columns) * size_t(rows) * 4 + 1, 0);
  pixelDots_.clear();
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx < columns; ++cx)
      for (int q = 0; q < 4; ++q) {
        const uint32_t start = uint32_t(pixelDots_.size());
        for (int dy = q / 2 * kDots / 2; dy < (q / 2 + 1) * kDots / 2; ++dy)
          for (int dx = q % 2 * kDots / 2; dx < (q % 2 + 1) * kDots / 2; ++dx) {
            const uint32_t offset = uint32_t(dotY_[size_t(cy * kDots + dy)] * kWidth + dotX_[size_t(cx * kDots + dx)]);
            auto same = [offset](const Dots<uint32_t>& p) { return p.Of == offset; };
            auto at = std::find_if(pixelDots_.begin() + start, pixelDots_.end(), same);
            if (at == pixelDots_.end()) at = pixelDots_.insert(at, Dots<uint32_t>{offset, 0});
            ++at->Count;
          }
        pixelFirst_[(size_t(cy) * size_t(columns) + size_t(cx)) * 4 + size_t(q) + 1] = uint32_t(pixelDots_.size());
      }
  // A fit is known by its sums alone, so a cell's recent fits outlive changes of the pixels.
  if (!chafa_) recent_.assign(size_t(columns) * size_t(rows), Recent{});
  held_ = false;
}

void SymbolCells::Hold(const uint8_t* pixels) {
  const size_t cellCount = size_t(columns_) * size_t(rows_);
  uses_.assign(cellCount, Registers{});
  if (chafa_) {
    dots_.resize(cellCount * kDots * kDots);
    for (int cy = 0; cy < rows_; ++cy)
      for (int cx = 0; cx < columns_; ++cx) {
        const size_t cell = size_t(cy) * size_t(columns_) + size_t(cx);
        for (int dy = 0; dy < kDots; ++dy) {
          const uint8_t* row = pixels + dotY_[size_t(cy * kDots + dy)] * kWidth;
          for (int dx = 0; dx < kDots; ++dx) {
            const uint8_t index = row[dotX_[size_t(cx * kDots + dx)]];
            dots_[cell * kDots * kDots + size_t(dy * kDots + dx)] = index;
            Include(uses_[cell], index);
          }
        }
      }
    return;
  }
  registerFirst_.assign(cellCount * 4 + 1, 0);
  registerDots_.clear();
  uint32_t slot[256];  // where each register stands among the quadrant's, while it is held
  std::fill(slot, slot + 256, UINT32_MAX);
  for (size_t quadrant = 0; quadrant < cellCount * 4; ++quadrant) {
    const uint32_t start = uint32_t(registerDots_.size());
    Registers& uses = uses_[quadrant / 4];
    for (uint32_t p = pixelFirst_[quadrant]; p < pixelFirst_[quadrant + 1]; ++p) {
      const uint8_t index = pixels[pixelDots_[p].Of];
      // The quadrant's entry for a register, new at its first pixel in the quadrant.
      if (slot[index] < start || slot[index] >= registerDots_.size() || registerDots_[slot[index]].Of != index) {
        slot[index] = uint32_t(registerDots_.size());
        registerDots_.push_back({index, 0});
        Include(uses, index);
      }
      registerDots_[slot[index]].Count += pixelDots_[p].Count;
    }
    registerFirst_[quadrant + 1] = uint32_t(registerDots_.size());
  }
}

void SymbolCells::Draw(const uint8_t* pixels, bool pixelsChanged, const uint32_t* colours,
                       std::vector<TerminalCell>& cells) {
  const bool all = pixelsChanged || !held_;
  if (all) {
    Hold(pixels);
    held_ = true;
  }
  // The registers that changed, and each one's channels as the fit adds them up.
  Registers changed{};
  uint64_t fields[256];
  for (int k = 0; k < 256; ++k) {
    if (all || colours[k] != colours_[k]) Include(changed, unsigned(k));
    fields[k] = ChannelFields(colours[k]);
  }
  std::copy(colours, colours + 256, colours_);
  cells.resize(size_t(columns_) * size_t(rows_));
  ++frame_;
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    if (!Meet(uses_[cell], changed)) continue;
    if (chafa_)
      ByChafa(cell, colours, cells);
    else
      Fit(cell, fields, cells);
  }
  Flush(cells);
}

void SymbolCells::Fit(size_t cell, const uint64_t* fields, std::vector<TerminalCell>& cells) {
  QuadrantSums sums;
  const Dots<uint8_t>* dots = registerDots_.data() + registerFirst_[cell * 4];
  for (size_t q = 0; q < 4; ++q) {
    uint64_t sum = 0;
    for (const Dots<uint8_t>* end = registerDots_.data() + registerFirst_[cell * 4 + q + 1]; dots != end; ++dots)
      sum += fields[dots->Of] * dots->Count;
    sums.Q[q] = sum;
  }
  // The fit depends on the sums alone, so their digest (never 0) finds it again: each sum
  // times an odd number of its own, then mixed.
  const uint64_t key = Mixed(sums.Q[0] * 0x9E3779B97F4A7C15ull ^ sums.Q[1] * 0xC2B2AE3D27D4EB4Full ^
                             sums.Q[2] * 0x165667B19E3779F9ull ^ sums.Q[3] * 0xD6E8FEB86659FD93ull) |
                       1;
  Recent& recent = recent_[cell];
  for (int i = 0; i < Recent::kFits; ++i)
    if (recent.Key[i] == key) {
      cells[cell] = recent.Cell[i];
      return;
    }
  cells[cell] = FitQuadrants(sums, set_, depth_);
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
