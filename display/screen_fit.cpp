#include "display/screen_fit.h"

#include <algorithm>
#include <cstring>

namespace wxowl {

FitRect FitPicture(int windowWidth, int windowHeight, int sourceWidth) {
  FitRect r;
  // The largest 4:3 box in the window.
  if (int64_t(windowWidth) * 3 > int64_t(windowHeight) * 4) {
    r.H = windowHeight;
    r.W = windowHeight * 4 / 3;
  } else {
    r.W = windowWidth;
    r.H = windowWidth * 3 / 4;
  }
  // Whole-number scaling across when it costs no more than a tenth of the box.
  const int whole = r.W / sourceWidth * sourceWidth;
  if (whole > 0 && whole * 10 >= r.W * 9) {
    r.W = whole;
    r.H = whole * 3 / 4;
  }
  r.X = (windowWidth - r.W) / 2;
  r.Y = (windowHeight - r.H) / 2;
  return r;
}

void OpeningWindowSize(int screenWidth, int screenHeight, int& width, int& height) {
  // About four fifths of the screen at most, so that title bar and panels fit beside it.
  const int k = std::max(1, std::min(screenWidth * 4 / 5 / 320, screenHeight * 4 / 5 / 240));
  width = 320 * k;
  height = 240 * k;
}

template <typename RowFn>
void PictureScaler::Scale(int sourceWidth, int sourceHeight, uint32_t* out, int pitch, int width, int height,
                          RowFn row) {
  const FitRect box = FitPicture(width, height, sourceWidth);
  if (box.W <= 0 || box.H <= 0) {
    for (int y = 0; y < height; ++y) std::memset(out + size_t(y) * pitch, 0, size_t(width) * 4);
    return;
  }
  // Left-aligned sampling (window column x shows source column x * sourceWidth / box.W): at
  // 640 dots across, the text mode's cells lose exactly their ninth, blank column.
  widths_.assign(size_t(sourceWidth), 0);
  for (int x = 0; x < box.W; ++x) ++widths_[size_t(int64_t(x) * sourceWidth / box.W)];
  const int k = widths_[0];
  const int uniform = std::all_of(widths_.begin(), widths_.end(), [k](int w) { return w == k; }) ? k : 0;
  for (int y = 0; y < box.Y; ++y) std::memset(out + size_t(y) * pitch, 0, size_t(width) * 4);
  int lastSource = -1;
  const uint32_t* lastRow = nullptr;
  for (int y = 0; y < box.H; ++y) {
    uint32_t* line = out + size_t(box.Y + y) * pitch;
    std::memset(line, 0, size_t(box.X) * 4);
    std::memset(line + box.X + box.W, 0, size_t(width - box.X - box.W) * 4);
    const int source = int(int64_t(y) * sourceHeight / box.H);
    if (source == lastSource) {
      std::memcpy(line + box.X, lastRow, size_t(box.W) * 4);
    } else {
      row(source, line + box.X, widths_.data(), uniform);
      lastSource = source;
      lastRow = line + box.X;
    }
  }
  for (int y = box.Y + box.H; y < height; ++y) std::memset(out + size_t(y) * pitch, 0, size_t(width) * 4);
}

namespace {

template <int K, typename ColourFn>
void RepeatEach(uint32_t* line, int sourceWidth, ColourFn colour) {
  for (int x = 0; x < sourceWidth; ++x, line += K) {
    const uint32_t c = colour(x);
    for (int n = 0; n < K; ++n) line[n] = c;
  }
}

// Writes each source dot `widths[x]` times; `uniform` is their common width, or 0. Whole-number
// scaling, the common case, gets loops the compiler can unroll.
template <typename ColourFn>
void Repeat(uint32_t* line, const int* widths, int sourceWidth, int uniform, ColourFn colour) {
  switch (uniform) {
    case 1: return RepeatEach<1>(line, sourceWidth, colour);
    case 2: return RepeatEach<2>(line, sourceWidth, colour);
    case 3: return RepeatEach<3>(line, sourceWidth, colour);
    case 4: return RepeatEach<4>(line, sourceWidth, colour);
    default: break;
  }
  for (int x = 0; x < sourceWidth; ++x) {
    const uint32_t c = colour(x);
    for (int n = widths[x]; n > 0; --n) *line++ = c;
  }
}

}  // namespace

void PictureScaler::Draw(const uint8_t* indices, const uint32_t* colours, int sourceWidth, int sourceHeight,
                         uint32_t* out, int pitch, int width, int height) {
  Scale(sourceWidth, sourceHeight, out, pitch, width, height, [&](int source, uint32_t* line, const int* widths, int uniform) {
    const uint8_t* from = indices + size_t(source) * size_t(sourceWidth);
    Repeat(line, widths, sourceWidth, uniform, [&](int x) { return colours[from[x]]; });
  });
}

void PictureScaler::Draw(const uint32_t* pixels, int sourceWidth, int sourceHeight, uint32_t* out, int pitch,
                         int width, int height) {
  Scale(sourceWidth, sourceHeight, out, pitch, width, height, [&](int source, uint32_t* line, const int* widths, int uniform) {
    const uint32_t* from = pixels + size_t(source) * size_t(sourceWidth);
    Repeat(line, widths, sourceWidth, uniform, [&](int x) { return from[x]; });
  });
}

}  // namespace wxowl
