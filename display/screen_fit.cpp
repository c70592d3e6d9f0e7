#include "display/screen_fit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void PictureScaler::Layout(int sourceWidth, int sourceHeight, int width, int height) {
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  width_ = width;
  height_ = height;
  box_ = FitPicture(width, height, sourceWidth);
  if (box_.W <= 0 || box_.H <= 0) box_ = {};
  // Left-aligned sampling (window column x shows source column x * sourceWidth / box.W): at
  // 640 dots across, the text mode's cells lose exactly their ninth, blank column.
  const auto firsts = [](int source, int shown, std::vector<int>& first) {
    first.assign(size_t(source) + 1, shown);
    for (int x = shown - 1; x >= 0; --x) first[size_t(int64_t(x) * source / shown)] = x;
    for (int s = source - 1; s >= 0; --s) first[size_t(s)] = std::min(first[size_t(s)], first[size_t(s) + 1]);
  };
  firsts(sourceWidth, box_.W, firstColumn_);
  firsts(sourceHeight, box_.H, firstRow_);
  uniform_ = box_.W % sourceWidth == 0 ? box_.W / sourceWidth : 0;
  columnSource_.resize(size_t(box_.W));
  for (int x = 0; x < box_.W; ++x) columnSource_[size_t(x)] = int(int64_t(x) * sourceWidth / box_.W);
}

bool PictureScaler::LaidOut(int sourceWidth, int sourceHeight, int width, int height) const {
  return sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && width == width_ && height == height_;
}

void PictureScaler::Draw(PictureSource picture, uint32_t* out, int pitch) const {
  const auto fill = [](uint32_t* line, int count) { std::fill(line, line + count, kBorderColour); };
  for (int y = 0; y < height_; ++y) {
    uint32_t* line = out + size_t(y) * size_t(pitch);
    if (y < box_.Y || y >= box_.Y + box_.H) {
      fill(line, width_);
    } else {
      fill(line, box_.X);
      fill(line + box_.X + box_.W, width_ - box_.X - box_.W);
    }
  }
  DrawPart(picture, {0, 0, sourceWidth_, sourceHeight_}, out, pitch);
}

namespace {

template <int K>
void RepeatEach(const uint32_t* from, int count, uint32_t* line) {
  for (int x = 0; x < count; ++x, line += K)
    for (int n = 0; n < K; ++n) line[n] = from[x];
}

// More than four window dots a picture dot: each dot's colour in stores of four dots, the
// last of them overlapping the one before.
void RepeatEach(const uint32_t* from, int count, int k, uint32_t* line) {
  for (int x = 0; x < count; ++x, line += k) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(from[x]));
    for (int n = 0; n + 4 < k; n += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k - 4), v);
#else
    std::fill_n(line, k, from[x]);
#endif
  }
}

#if defined(__SSE2__)
// Two window dots a picture dot into every window row from `line` on, `rows` rows of `pitch`,
// in one pass. The stores go around the cache: the window's pixels are read next by the
// display server, not by this thread, and so need not be fetched first.
bool DoubleInto(const uint32_t* from, int count, uint32_t* line, int rows, int pitch) {
  if (reinterpret_cast<uintptr_t>(line) % 16 != 0 || pitch % 4 != 0 || count % 4 != 0) return false;
  for (int x = 0; x < count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
    for (int r = 0; r < rows; ++r) {
      auto* to = reinterpret_cast<__m128i*>(line + size_t(r) * size_t(pitch) + size_t(2 * x));
      _mm_stream_si128(to, lo);
      _mm_stream_si128(to + 1, hi);
    }
  }
  return true;
}
#endif

}  // namespace

template <typename RowWriter>
void PictureScaler::EachRow(PictureSource picture, FitRect part, RowWriter row) const {
  row_.resize(size_t(sourceWidth_));
  for (int sy = part.Y; sy < part.Y + part.H; ++sy) {
    const size_t at = size_t(sy) * size_t(sourceWidth_) + size_t(part.X);
    if (picture.Dots) {
      row(sy, picture.Dots + at);
      continue;
    }
    // The colours are looked up into a row that stays in the cache, then scaled from there.
    const uint8_t* numbers = picture.Numbers + at;
    for (int x = 0; x < part.W; ++x) row_[size_t(x)] = picture.Colours[numbers[x]];
    row(sy, row_.data());
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

FitRect PictureScaler::DrawPart(PictureSource picture, FitRect part, uint32_t* out, int pitch) const {
  if (box_.W <= 0) return {};
  const int x0 = firstColumn_[size_t(part.X)];
  uint32_t* const origin = out + size_t(box_.Y) * size_t(pitch) + size_t(box_.X + x0);
  EachRow(picture, part, [&](int sy, const uint32_t* from) {
    const int first = firstRow_[size_t(sy)], end = firstRow_[size_t(sy) + 1];
    if (first < end) DrawRow(from, part, origin + size_t(first) * size_t(pitch), end - first, pitch);
  });
  return Shown(part);
}

void PictureScaler::DrawAcross(PictureSource picture, FitRect part, uint32_t* rows, int pitch) const {
  if (box_.W <= 0) return;
  uint32_t* const origin = rows + size_t(firstColumn_[size_t(part.X)]);
  EachRow(picture, part,
          [&](int sy, const uint32_t* from) { DrawRow(from, part, origin + size_t(sy) * size_t(pitch), 1, pitch); });
}

FitRect PictureScaler::Shown(FitRect part) const {
  if (box_.W <= 0) return {};
  const int x0 = firstColumn_[size_t(part.X)], x1 = firstColumn_[size_t(part.X + part.W)];
  const int y0 = firstRow_[size_t(part.Y)], y1 = firstRow_[size_t(part.Y + part.H)];
  return {box_.X + x0, box_.Y + y0, x1 - x0, y1 - y0};
}

void PictureScaler::DrawRow(const uint32_t* from, FitRect part, uint32_t* line, int rows, int pitch) const {
  const int x0 = firstColumn_[size_t(part.X)], x1 = firstColumn_[size_t(part.X + part.W)];
#if defined(__SSE2__)
  if (uniform_ == 2 && DoubleInto(from, part.W, line, rows, pitch)) return;
#endif
  switch (uniform_) {
    case 1: RepeatEach<1>(from, part.W, line); break;
    case 2: RepeatEach<2>(from, part.W, line); break;
    case 3: RepeatEach<3>(from, part.W, line); break;
    case 4: RepeatEach<4>(from, part.W, line); break;
    case 0:
      for (int x = x0; x < x1; ++x) line[x - x0] = from[columnSource_[size_t(x)] - part.X];
      break;
    default: RepeatEach(from, part.W, uniform_, line);
  }
  for (int y = 1; y < rows; ++y) std::memcpy(line + size_t(y) * size_t(pitch), line, size_t(x1 - x0) * 4);
}

}  // namespace wxowl
