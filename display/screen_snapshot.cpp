#include "display/screen_snapshot.h"

#include <algorithm>
#include <cstring>

#include "display/colour.h"
#include "display/vga_timing.h"

namespace wxowl {

namespace {

constexpr int kWidth = VideoHardware::ScreenWidth, kHeight = VideoHardware::ScreenHeight;
// The graphics picture's blocks: 20 across, in 25 bands.
constexpr int kBlockAcross = 16, kBlockDown = 8;
constexpr int kBlocksAcross = kWidth / kBlockAcross, kBands = kHeight / kBlockDown;
static_assert(kBlocksAcross * kBlockAcross == kWidth && kBands * kBlockDown == kHeight);

bool SameCursor(const CursorState& a, const CursorState& b) {
  return a.Column == b.Column && a.Row == b.Row && a.Start == b.Start && a.End == b.End;
}

}  // namespace

ScreenSnapshot::ScreenSnapshot()
    : states_(2),
      picture_(size_t(kTextDotsAcross) * kTextDotsDown),
      staleRows_(size_t(kHeight), 0),
      blockColours_(size_t(kBands) * kBlocksAcross * 4) {}

const uint32_t* ScreenSnapshot::Picture() const {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode)
    for (int y = 0; y < kHeight; ++y) {
      if (!staleRows_[size_t(y)]) continue;
      const uint8_t* row = s.Pixels + y * kWidth;
      uint32_t* out = picture_.data() + size_t(y) * kWidth;
      for (int x = 0; x < kWidth; ++x) out[x] = s.Colours[row[x]];
      staleRows_[size_t(y)] = 0;
    }
  return picture_.data();
}

PictureSource ScreenSnapshot::Source() const {
  const State& s = states_[size_t(shown_)];
  if (s.Mode == VideoHardware::GraphicsMode) return {s.Pixels, s.Colours};
  return picture_.data();
}

int ScreenSnapshot::Width() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? kWidth : kTextDotsAcross;
}

int ScreenSnapshot::Height() const {
  return states_[size_t(shown_)].Mode == VideoHardware::GraphicsMode ? kHeight : kTextDotsDown;
}

bool ScreenSnapshot::Take(const VgaView& video, uint64_t vgaFrame) {
  State& next = states_[size_t(1 - shown_)];
  const State& shown = states_[size_t(shown_)];
  textFont_ = video.TextFont();
  // Read before the copy: a write during the copy is seen again at the next frame. Any number
  // of snapshots follow one adapter this way (the window's and a recording's, a PNG's).
  const uint64_t writes = video.MemoryWrites();
  const bool written = first_ || writes != writesSeen_;
  writesSeen_ = writes;
  next.Mode = video.Mode();
  video.CopyDac(next.Dac);
  PackPalette(next.Dac, next.Colours);
  const bool whole = first_ || next.Mode != shown.Mode;
  changes_.clear();
  if (next.Mode == VideoHardware::GraphicsMode) {
    // Unwritten memory shows the pixels shown last, which both states already hold when the
    // last Take found no pixel changed: the animation by colour registers alone.
    const bool samePixels = !written && !whole && samePixels_;
    if (written)
      video.CopyShownPixels(next.Pixels);
    else if (!samePixels)
      std::memcpy(next.Pixels, shown.Pixels, sizeof next.Pixels);
    ChangedGraphics(next, shown, whole, samePixels);
  } else {
    if (written)
      video.CopyTextPage(next.Page);
    else
      std::memcpy(next.Page, shown.Page, sizeof next.Page);
    next.Cursor = video.Cursor();
    next.Blinking = false;
    for (uint32_t i = 1; i < VideoHardware::TextPageBytes && !next.Blinking; i += 2) next.Blinking = next.Page[i] & 0x80;
    next.Look.CursorOn = CursorBlinkOn(vgaFrame);
    next.Look.BlinkOn = AttributeBlinkOn(vgaFrame);
    ChangedText(next, shown, whole);
    samePixels_ = false;
  }
  first_ = false;
  if (changes_.empty()) return false;
  shown_ = 1 - shown_;
  return true;
}

void ScreenSnapshot::ChangedGraphics(const State& next, const State& shown, bool whole, bool samePixels) {
  uint64_t recoloured[4] = {};
  for (int k = 0; k < 256; ++k)
    if (next.Colours[k] != shown.Colours[k]) recoloured[k / 64] |= uint64_t(1) << (k % 64);
  bool anyMoved = false;
  // The rectangles that reach down to the band's top, by their place in changes_: a run of
  // blocks under one of the same columns lengthens it, so that a changed area of the picture
  // is a few rectangles rather than one a band.
  size_t open[kBlocksAcross], opened = 0;
  for (int band = 0; band < kBands; ++band) {
    const int top = band * kBlockDown;
    bool moved[kBlocksAcross] = {};  // some pixel of the block changed
    if (whole) std::fill(moved, moved + kBlocksAcross, true);
    for (int y = top; y < top + kBlockDown && !whole && !samePixels; ++y) {
      const uint8_t *row = next.Pixels + y * kWidth, *before = shown.Pixels + y * kWidth;
      if (std::memcmp(row, before, kWidth) == 0) continue;
      for (int k = 0; k < kBlocksAcross; ++k)
        moved[k] = moved[k] || std::memcmp(row + k * kBlockAcross, before + k * kBlockAcross, kBlockAcross) != 0;
    }
    size_t reaching[kBlocksAcross], reached = 0;
    int runStart = -1;
    for (int k = 0; k <= kBlocksAcross; ++k) {
      bool changed = false;
      if (k < kBlocksAcross) {
        uint64_t* uses = &blockColours_[(size_t(band) * kBlocksAcross + size_t(k)) * 4];
        if (moved[k]) {
          anyMoved = true;
          uses[0] = uses[1] = uses[2] = uses[3] = 0;
          for (int y = top; y < top + kBlockDown; ++y) {
            const uint8_t* dots = next.Pixels + y * kWidth + k * kBlockAcross;
            for (int x = 0; x < kBlockAcross; ++x) uses[dots[x] / 64] |= uint64_t(1) << (dots[x] % 64);
          }
          changed = true;
        } else {
          changed = (uses[0] & recoloured[0]) | (uses[1] & recoloured[1]) | (uses[2] & recoloured[2]) |
                    (uses[3] & recoloured[3]);
        }
      }
      if (changed && runStart < 0) runStart = k;
      if (!changed && runStart >= 0) {
        const FitRect run{runStart * kBlockAcross, top, (k - runStart) * kBlockAcross, kBlockDown};
        size_t at = changes_.size();
        for (size_t i = 0; i < opened; ++i)
          if (changes_[open[i]].X == run.X && changes_[open[i]].W == run.W) at = open[i];
        if (at == changes_.size())
          changes_.push_back(run);
        else
          changes_[at].H += kBlockDown;
        reaching[reached++] = at;
        runStart = -1;
      }
    }
    if (reached > 0) std::fill(staleRows_.begin() + top, staleRows_.begin() + top + kBlockDown, uint8_t(1));
    std::copy(reaching, reaching + reached, open);
    opened = reached;
  }
  samePixels_ = !whole && !anyMoved;
}

void ScreenSnapshot::ChangedText(const State& next, const State& shown, bool whole) {
  const TextPage page{next.Page, next.Dac, textFont_, next.Cursor};
  const TextPainter painter(page, next.Look);
  uint32_t colours[16], shownColours[16];
  PackTextColours(next.Dac, colours);
  PackTextColours(shown.Dac, shownColours);
  // The cursor is drawn in the cells it stands on now and stood on before, when it shows.
  const bool cursorShows = next.Cursor.Visible() && next.Look.CursorOn;
  const bool cursorShowed = shown.Cursor.Visible() && shown.Look.CursorOn;
  const bool cursorMoved = cursorShows != cursorShowed || (cursorShows && !SameCursor(next.Cursor, shown.Cursor));
  const auto cursorCell = [](const CursorState& c, int column, int row) { return column + 1 == c.Column && row + 1 == c.Row; };
  for (int row = 0; row < 25; ++row) {
    int runStart = -1;
    for (int column = 0; column <= 80; ++column) {
      bool changed = false;
      if (column < 80) {
        const int at = (row * 80 + column) * 2;
        const uint8_t attr = next.Page[at + 1];
        changed = whole || next.Page[at] != shown.Page[at] || attr != shown.Page[at + 1];
        if (!changed) {
          const CellColours now = AttributeColours(attr, colours, next.Look.BlinkOn);
          const CellColours before = AttributeColours(attr, shownColours, shown.Look.BlinkOn);
          changed = now.Fg != before.Fg || now.Bg != before.Bg;
        }
        if (!changed && cursorMoved) changed = cursorCell(next.Cursor, column, row) || cursorCell(shown.Cursor, column, row);
        if (changed) painter.Cell(column, row, picture_.data());
      }
      if (changed && runStart < 0) runStart = column;
      if (!changed && runStart >= 0) {
        changes_.push_back({runStart * kCellDotsAcross, row * kCellDotsDown, (column - runStart) * kCellDotsAcross,
                            kCellDotsDown});
        runStart = -1;
      }
    }
  }
}

uint64_t ScreenSnapshot::NextBlinkFrame(uint64_t vgaFrame) const {
  const State& s = states_[size_t(shown_)];
  if (first_ || s.Mode == VideoHardware::GraphicsMode) return UINT64_MAX;
  uint64_t next = UINT64_MAX;
  if (s.Cursor.Visible()) next = NextBlinkStep(vgaFrame, kCursorBlinkFrames);
  if (s.Blinking) next = std::min(next, NextBlinkStep(vgaFrame, kAttributeBlinkFrames));
  return next;
}

ScreenImage ScreenSnapshot::Image() const {
  ScreenImage image;
  image.Width = Width();
  image.Height = Height();
  const uint32_t* dots = Picture();
  image.Pixels.assign(dots, dots + long(image.Width) * image.Height);
  return image;
}

}  // namespace wxowl
