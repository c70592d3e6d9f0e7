#include "hosts/terminal/quadrant_fit.h"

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
  // The mean, each channel rounded to the nearest of its 256 levels. N is 16, 32, 48 or 64
  // (whole quadrants), each a division the compiler turns into a multiplication.
  uint32_t Mean() const {
    auto channel = [this](int64_t v) {
      const uint32_t twice = uint32_t(2 * v + N);
      switch (N) {
        case 16: return twice / 32;
        case 32: return twice / 64;
        case 48: return twice / 96;
        default: return twice / 128;
      }
    };
    return channel(R) << 16 | channel(G) << 8 | channel(B);
  }
  // The squared error of showing these dots in `c`, less their own squares (the same for every
  // choice): N |c|^2 - 2 S.c.
  int64_t Cost(uint32_t c) const {
    const int64_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return N * (r * r + g * g + b * b) - 2 * (R * r + G * g + B * b);
  }
  // The same for the exact mean, as a number to compare splits by: -|S|^2 / N.
  double MeanCost() const { return -(double(R) * R + double(G) * G + double(B) * B) / N; }
};

// The splits worth trying, as the quadrants the foreground covers: the split and its
// complement are the same, so the foreground never takes the bottom right.
constexpr int kHalfSplits[] = {0, 3, 5};  // one colour; top and bottom; left and right
constexpr int kQuadrantSplits[] = {0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace

TerminalCell FitQuadrants(const RegisterDots* dots, int count, const uint32_t* colours, SymbolSet set,
                          ColourDepth depth) {
  Sum quadrant[4], all;
  for (int i = 0; i < count; ++i) {
    const uint32_t c = colours[dots[i].Register];
    const int64_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    for (int q = 0; q < 4; ++q) {
      const int n = dots[i].InQuadrant[q];
      quadrant[q] += Sum{r * n, g * n, b * n, 0};
    }
  }
  for (Sum& q : quadrant) {
    q.N = kQuadrantDots;
    all += q;
  }
  const int* splits = set == SymbolSet::Half ? kHalfSplits : kQuadrantSplits;
  const int splitCount = set == SymbolSet::Half ? 3 : 8;

  int best = 0;
  uint32_t bestFg = 0, bestBg = all.Mean();
  int64_t bestCost = all.Cost(bestBg);
  double bestMeanCost = all.MeanCost();
  for (int k = 1; k < splitCount; ++k) {
    const int mask = splits[k];
    Sum fg;
    for (int q = 0; q < 4; ++q)
      if (mask >> q & 1) fg += quadrant[q];
    const Sum bg = all - fg;
    if (depth == ColourDepth::Direct) {
      const uint32_t f = fg.Mean(), b = bg.Mean();
      if (const int64_t cost = fg.Cost(f) + bg.Cost(b); cost < bestCost) {
        best = mask, bestFg = f, bestBg = b, bestCost = cost;
      }
    } else if (const double cost = fg.MeanCost() + bg.MeanCost(); cost < bestMeanCost) {
      best = mask, bestFg = fg.Mean(), bestBg = bg.Mean(), bestMeanCost = cost;
    }
  }
  return Normalised({kQuadrantSymbols[best], CellColour(depth, bestFg), CellColour(depth, bestBg)});
}

}  // namespace wxowl
