#include "hosts/recorder/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace wxowl {

namespace {

// The weighted sum of `count` pixels `stride` apart, red and blue in one word, green in another.
inline uint32_t Blend(const uint32_t* p, size_t stride, int count, const uint32_t* weights) {
  uint32_t rb = 0x800080, g = 0x8000;
  for (int k = 0; k < count; ++k) {
    const uint32_t v = p[size_t(k) * stride];
    rb += (v & 0xFF00FF) * weights[k];
    g += (v & 0xFF00) * weights[k];
  }
  return ((rb >> 8) & 0xFF00FF) | ((g >> 8) & 0xFF00);
}

}  // namespace

void FourThreeBox(int outWidth, int outHeight, int& boxWidth, int& boxHeight) {
  if (int64_t(outWidth) * 3 >= int64_t(outHeight) * 4) {
    boxHeight = outHeight;
    boxWidth = std::min(outWidth, (outHeight * 4 / 3 + 1) & ~1);
  } else {
    boxWidth = outWidth;
    boxHeight = std::min(outHeight, (outWidth * 3 / 4 + 1) & ~1);
  }
}

void SharpScaler::Plan(Axis& axis, int source, int box) {
  if (axis.Source == source && axis.Box == box) return;
  axis.Source = source;
  axis.Box = box;
  axis.Taps.assign(size_t(box), {});
  axis.Weights.clear();
  const int64_t n = source, m = box;
  for (int64_t x = 0; x < m; ++x) {
    Tap& tap = axis.Taps[size_t(x)];
    tap.Weight = int(axis.Weights.size());
    if (m >= n) {
      // Enlarged by s, then sampled at pixel centres: u = (x + 1/2) * p / m - 1/2 in the
      // enlarged picture of p = n * s dots, in units of 1 / 2m.
      const int64_t s = m / n, p = n * s;
      const int64_t u2m = (2 * x + 1) * p - m;
      const int64_t i0 = u2m >= 0 ? u2m / (2 * m) : -1;
      const int64_t fraction = u2m - i0 * 2 * m;  // 0 .. 2m
      const int64_t a = std::clamp<int64_t>(i0, 0, p - 1) / s, b = std::clamp<int64_t>(i0 + 1, 0, p - 1) / s;
      const uint32_t w = uint32_t((fraction * 256 + m) / (2 * m));
      tap.First = int(a);
      if (a == b || w == 0 || w == 256) {
        tap.First = int(w == 256 ? b : a);
        tap.Count = 1;
        axis.Weights.push_back(256);
      } else {
        tap.Count = 2;
        axis.Weights.push_back(256 - w);
        axis.Weights.push_back(w);
      }
    } else {
      // Each pixel is the average of the dots it covers: [x n, (x + 1) n) in units of 1 / m.
      const int64_t from = x * n, to = (x + 1) * n;
      const int64_t first = from / m, last = (to - 1) / m;
      tap.First = int(first);
      tap.Count = int(last - first + 1);
      uint32_t sum = 0;
      for (int64_t i = first; i <= last; ++i) {
        const int64_t covered = std::min(to, (i + 1) * m) - std::max(from, i * m);
        axis.Weights.push_back(uint32_t(covered * 256 / n));
        sum += axis.Weights.back();
      }
      const auto largest = std::max_element(axis.Weights.begin() + tap.Weight, axis.Weights.end());
      *largest += 256 - sum;  // what rounding lost goes to the dot covered most
    }
  }
}

void SharpScaler::Scale(const uint32_t* pixels, int width, int height, uint32_t* out, int outWidth,
                        int outHeight) {
  int boxWidth = 0, boxHeight = 0;
  FourThreeBox(outWidth, outHeight, boxWidth, boxHeight);
  Plan(x_, width, boxWidth);
  Plan(y_, height, boxHeight);
  across_.resize(size_t(height) * size_t(boxWidth));
  for (int row = 0; row < height; ++row) {
    const uint32_t* source = pixels + size_t(row) * size_t(width);
    uint32_t* line = across_.data() + size_t(row) * size_t(boxWidth);
    for (int x = 0; x < boxWidth; ++x) {
      const Tap& tap = x_.Taps[size_t(x)];
      line[x] = tap.Count == 1 ? source[tap.First]
                               : Blend(source + tap.First, 1, tap.Count, &x_.Weights[size_t(tap.Weight)]);
    }
  }
  const int left = (outWidth - boxWidth) / 2, top = (outHeight - boxHeight) / 2;
  std::fill(out, out + size_t(outWidth) * size_t(top), 0u);
  for (int y = 0; y < boxHeight; ++y) {
    uint32_t* line = out + size_t(top + y) * size_t(outWidth);
    std::fill(line, line + left, 0u);
    std::fill(line + left + boxWidth, line + outWidth, 0u);
    const Tap& tap = y_.Taps[size_t(y)];
    const uint32_t* source = across_.data() + size_t(tap.First) * size_t(boxWidth);
    if (tap.Count == 1) {
      std::memcpy(line + left, source, size_t(boxWidth) * 4);
      continue;
    }
    const uint32_t* weights = &y_.Weights[size_t(tap.Weight)];
    for (int x = 0; x < boxWidth; ++x) line[left + x] = Blend(source + x, size_t(boxWidth), tap.Count, weights);
  }
  std::fill(out + size_t(top + boxHeight) * size_t(outWidth), out + size_t(outHeight) * size_t(outWidth), 0u);
}

}  // namespace wxowl
