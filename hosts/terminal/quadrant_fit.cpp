#include "hosts/terminal/quadrant_fit.h"

#include <algorithm>
#include <climits>

namespace wxowl {

namespace {

constexpr int kQuadrantDots = 16;

struct Sum {
  int64_t R = 0, G = 0, B = 0;
  int N = 0;
  Sum& operator+=(const Sum& o) {
    R += o.R, G += o.G, B += o.B, N += o.N;
    return *this;
  }
  Sum operator-(const Sum& o) const { return {R - o.R, G - o.G, B - o.B, N - o.N}; }
  // The mean, each channel rounded to the nearest of its 256 levels: (2 S + N) / 2N, for N of
  // 16, 32, 48 or 64 dots (whole quadrants) as a multiplication, exact below 2 S + N = 32768.
  uint32_t Mean() const {
    constexpr uint32_t kOverTwiceN[5] = {0, 32768, 16384, 10923, 8192};  // 2^20 / 2N, rounded up
    const uint32_t m = kOverTwiceN[N / 16];
    auto channel = [this, m](int64_t v) { return (uint32_t(2 * v + N) * m) >> 20; };
    return channel(R) << 16 | channel(G) << 8 | channel(B);
  }
  // The squared error of showing these dots in `c`, less their own squares (the same for every
  // choice): N |c|^2 - 2 S.c.
  int64_t Cost(uint32_t c) const {
    const int64_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return N * (r * r + g * g + b * b) - 2 * (R * r + G * g + B * b);
  }
  // How much the exact mean takes off the dots' squares, |S|^2 / N, times 192 to stay whole.
  int64_t Gain() const {
    constexpr int64_t k192OverN[5] = {0, 12, 6, 4, 3};
    return (R * R + G * G + B * B) * k192OverN[N / 16];
  }
};

// The splits worth trying, as the quadrants the foreground covers: the split and its
// complement are the same, so the foreground never takes the bottom right.
constexpr int kHalfSplits[] = {0, 3, 5};  // one colour; top and bottom; left and right
constexpr int kQuadrantSplits[] = {0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace

TerminalCell FitQuadrants(const RegisterDots* dots, int count, const uint32_t* colours, SymbolSet set,
                          ColourDepth depth) {
  // One register: the cell is its colour, as every split would show it.
  if (count == 1) return Normalised({kQuadrantSymbols[0], CellColour(depth, 0), CellColour(depth, colours[dots[0].Register])});
  // The quadrants' sums, each channel in a 16-bit field of one 64-bit word (a quadrant's 16
  // dots of at most 255 sum to at most 4080, so no field carries into the next): four
  // multiplications a register instead of twelve.
  uint64_t q0 = 0, q1 = 0, q2 = 0, q3 = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t c = colours[dots[i].Register];
    const uint64_t fields = (c >> 16 & 255) | (c & 0xFF00) << 8 | (c & 255) << 32;  // red, green, blue
    const uint8_t* n = dots[i].InQuadrant;
    q0 += fields * n[0], q1 += fields * n[1], q2 += fields * n[2], q3 += fields * n[3];
  }
  auto sum = [](uint64_t q) { return Sum{int64_t(q & 0xFFFF), int64_t(q >> 16 & 0xFFFF), int64_t(q >> 32 & 0xFFFF), kQuadrantDots}; };
  const Sum quadrant[4] = {sum(q0), sum(q1), sum(q2), sum(q3)};
  Sum all;
  for (const Sum& q : quadrant) all += q;
  const int* splits = set == SymbolSet::Half ? kHalfSplits : kQuadrantSplits;
  const int splitCount = set == SymbolSet::Half ? 3 : 8;

  // The splits by the exact means first: the best of them is the least squared error but for
  // the rounding of its means to whole levels, which costs at most 3/4 a dot (48 in 64 dots).
  // Only splits that close to the best are then weighed with their rounded means.
  auto foreground = [&quadrant](int mask) {
    Sum fg;
    for (int q = 0; q < 4; ++q)
      if (mask >> q & 1) fg += quadrant[q];
    return fg;
  };
  int64_t gain[8];
  int64_t bestGain = 0;
  for (int k = 0; k < splitCount; ++k) {
    const Sum fg = foreground(splits[k]);
    gain[k] = (fg.N ? fg.Gain() : 0) + (all - fg).Gain();
    bestGain = std::max(bestGain, gain[k]);
  }
  constexpr int64_t kRoundingMargin = 48 * 192;
  int best = 0;
  uint32_t bestFg = 0, bestBg = 0;
  int64_t bestCost = INT64_MAX;
  for (int k = 0; k < splitCount; ++k) {
    if (gain[k] < bestGain - (depth == ColourDepth::Direct ? kRoundingMargin : 0)) continue;
    const Sum fg = foreground(splits[k]), bg = all - fg;
    const uint32_t f = fg.N ? fg.Mean() : 0, b = bg.Mean();
    // In 256 colours the first split of the best gain is taken, its means to the nearest colours.
    if (depth != ColourDepth::Direct) {
      best = splits[k], bestFg = f, bestBg = b;
      break;
    }
    if (const int64_t cost = (fg.N ? fg.Cost(f) : 0) + bg.Cost(b); cost < bestCost)
      best = splits[k], bestFg = f, bestBg = b, bestCost = cost;
  }
  return Normalised({kQuadrantSymbols[best], CellColour(depth, bestFg), CellColour(depth, bestBg)});
}

}  // namespace wxowl
