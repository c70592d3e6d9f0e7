#include "hosts/terminal/quadrant_fit.h"

#include <algorithm>
#include <climits>

namespace wxowl {

namespace {

// A side of a split is the sums of its dots' channels, each in a 16-bit field of one word (red,
// green, blue from the low end; a quadrant's 16 dots of at most 255 sum to at most 4080, the
// whole cell's 64 to 16320, so no field carries into the next), with how many quadrants it
// has. One channel's sum:
uint32_t Field(uint64_t sums, int channel) { return uint32_t(sums >> (16 * channel) & 0xFFFF); }

// The mean, each channel rounded to the nearest of its 256 levels: (2 S + N) / 2N, for N of
// 16, 32, 48 or 64 dots (whole quadrants) as a multiplication, exact below 2 S + N = 32768.
// No quadrants: 0.
uint32_t Mean(uint64_t sums, int quadrants) {
  constexpr uint32_t kOverTwiceN[5] = {0, 32768, 16384, 10923, 8192};  // 2^20 / 2N, rounded up
  const uint32_t m = kOverTwiceN[quadrants], n = uint32_t(16 * quadrants);
  auto channel = [sums, m, n](int c) { return ((2 * Field(sums, c) + n) * m) >> 20; };
  return channel(0) << 16 | channel(1) << 8 | channel(2);
}

// The squared error of showing these dots in `c`, less their own squares (the same for every
// choice): N |c|^2 - 2 S.c.
int64_t Cost(uint64_t sums, int quadrants, uint32_t c) {
  const int64_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return 16 * quadrants * (r * r + g * g + b * b) -
         2 * (Field(sums, 0) * r + Field(sums, 1) * g + Field(sums, 2) * b);
}

// How much the exact mean takes off the dots' squares, |S|^2 / N, times 192 to stay whole;
// no quadrants: 0.
int64_t Gain(uint64_t sums, int quadrants) {
  constexpr int64_t k192OverN[5] = {0, 12, 6, 4, 3};
  const int64_t r = Field(sums, 0), g = Field(sums, 1), b = Field(sums, 2);
  return (r * r + g * g + b * b) * k192OverN[quadrants];
}

// The splits worth trying, as the quadrants the foreground covers: the split and its
// complement are the same, so the foreground never takes the bottom right.
constexpr int kHalfSplits[] = {0, 3, 5};  // one colour; top and bottom; left and right
constexpr int kQuadrantSplits[] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int kQuadrantsOf[8] = {0, 1, 1, 2, 1, 2, 2, 3};

}  // namespace

TerminalCell FitQuadrants(const QuadrantSums& sums, SymbolSet set, ColourDepth depth) {
  const uint64_t q0 = sums.Q[0], q1 = sums.Q[1], q2 = sums.Q[2], q3 = sums.Q[3];
  // The foreground's sums of every split, and the cell's.
  const uint64_t fg[8] = {0, q0, q1, q0 + q1, q2, q0 + q2, q1 + q2, q0 + q1 + q2};
  const uint64_t all = fg[7] + q3;
  const int* splits = set == SymbolSet::Half ? kHalfSplits : kQuadrantSplits;
  const int splitCount = set == SymbolSet::Half ? 3 : 8;

  // The splits by the exact means first: the best of them is the least squared error but for
  // the rounding of its means to whole levels, which costs at most 3/4 a dot (48 in 64 dots).
  // Only splits that close to the best are then weighed with their rounded means.
  int64_t gain[8];
  int64_t bestGain = 0;
  for (int k = 0; k < splitCount; ++k) {
    const int s = splits[k], n = kQuadrantsOf[s];
    gain[k] = Gain(fg[s], n) + Gain(all - fg[s], 4 - n);
    bestGain = std::max(bestGain, gain[k]);
  }
  constexpr int64_t kRoundingMargin = 48 * 192;
  int best = 0;
  uint32_t bestFg = 0, bestBg = 0;
  int64_t bestCost = INT64_MAX;
  for (int k = 0; k < splitCount; ++k) {
    if (gain[k] < bestGain - (depth == ColourDepth::Direct ? kRoundingMargin : 0)) continue;
    const int s = splits[k], n = kQuadrantsOf[s];
    const uint64_t bg = all - fg[s];
    const uint32_t f = Mean(fg[s], n), b = Mean(bg, 4 - n);
    // In fewer colours the first split of the best gain is taken, its means to the nearest colours.
    if (depth != ColourDepth::Direct) {
      best = s, bestFg = f, bestBg = b;
      break;
    }
    if (const int64_t cost = Cost(fg[s], n, f) + Cost(bg, 4 - n, b); cost < bestCost)
      best = s, bestFg = f, bestBg = b, bestCost = cost;
  }
  return Normalised({kQuadrantSymbols[best], CellColour(depth, bestFg), CellColour(depth, bestBg)});
}

}  // namespace wxowl
