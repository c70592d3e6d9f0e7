#include "vga/vga_adapter.h"

#include <algorithm>
#include <type_traits>

#include "vga/fonts.h"
#include "vga/vga_view.h"

namespace wxowl {

namespace {

uint32_t Pack(Rgb6 c) { return uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16; }
Rgb6 Unpack(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }
// The steady clock counts nanoseconds, so its time points pass as their count, max() as
// INT64_MAX.
static_assert(std::is_same_v<std::chrono::steady_clock::duration, std::chrono::nanoseconds>);
int64_t ToNs(std::chrono::steady_clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

Rgb6 StandardTextColour(uint8_t k) {
  auto bit = [k](int b) { return (k >> b) & 1; };
  return {uint8_t(42 * bit(2) + 21 * bit(5)), uint8_t(42 * bit(1) + 21 * bit(4)),
          uint8_t(42 * bit(0) + 21 * bit(3))};
}

uint8_t TextColourRegister(uint8_t k) {
  static constexpr uint8_t kRegisters[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return kRegisters[k & 15];
}

VgaAdapter::VgaAdapter() { ResetTextMode(); }

void VgaAdapter::ResetTextMode() {
  for (uint32_t i = 0; i < TextPageBytes; i += 2) {
    text_[i].store(' ', std::memory_order_relaxed);
    text_[i + 1].store(0x07, std::memory_order_relaxed);
  }
  for (int k = 0; k < 64; ++k) dac_[k].store(Pack(StandardTextColour(uint8_t(k))), std::memory_order_relaxed);
  SetCursorPosition(1, 1);
  cursorStart_.store(6, std::memory_order_relaxed);
  cursorEnd_.store(7, std::memory_order_relaxed);
}

void VgaAdapter::SetVideoMode(uint8_t mode) {
  if (mode == GraphicsMode) {
    for (auto& b : frame_) b.store(0, std::memory_order_relaxed);
  } else if (mode == TextMode) {
    ResetTextMode();
  } else {
    return;
  }
  MarkWritten();
  // The mode is published last, so a presenter that sees the new mode sees its cleared memory.
  mode_.store(mode, std::memory_order_release);
  Changed();
  if (observer_) observer_->OnSetVideoMode(mode);
}

void VgaAdapter::SetCursorShape(uint8_t start, uint8_t end) {
  cursorStart_.store(start, std::memory_order_relaxed);
  cursorEnd_.store(end, std::memory_order_relaxed);
  Changed();
  if (observer_) observer_->OnSetCursorShape(start, end);
}

void VgaAdapter::SetDacEntry(uint8_t index, Rgb6 rgb) {
  // The DAC keeps six bits a component and ignores the two above them.
  rgb = {uint8_t(rgb.R & 63), uint8_t(rgb.G & 63), uint8_t(rgb.B & 63)};
  dac_[index].store(Pack(rgb), std::memory_order_relaxed);
  Changed();
  if (observer_) observer_->OnSetDacEntry(index, rgb);
}

void VgaAdapter::MovePixels(uint16_t from, uint16_t to, uint16_t count) {
  // When the destination starts inside the source range (in the circular 64 KiB segment),
  // copying upwards would overwrite bytes before they are read: copy from the top down.
  const bool backwards = uint16_t(to - from) < count && to != from;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t i = backwards ? count - 1 - n : n;
    frame_[uint16_t(to + i)].store(Frame(uint16_t(from + i)), std::memory_order_relaxed);
  }
  // The copy is one write as the readers count them: it is done in the instant before its bus
  // time is paid, so a presenter sees it whole at its next look either way.
  if (count > 0) {
    MarkWritten();
    Changed();
  }
  if (observer_) observer_->OnMovePixels(count);
}

void VgaAdapter::Settle(std::chrono::steady_clock::time_point resume) {
  resumeNs_.store(ToNs(resume), std::memory_order_relaxed);
  if (changes_.load(std::memory_order_acquire) != (kChangedBit | kSleepingBit)) return;
  // A presenter that comes to look by itself within a frame sees the change then, unwoken.
  if (lookNs_.load(std::memory_order_acquire) <= ToNs(std::chrono::steady_clock::now()) + kLookWithinNs) return;
  uint32_t pending = kChangedBit | kSleepingBit;
  if (changes_.compare_exchange_strong(pending, kChangedBit, std::memory_order_acq_rel) && wake_) wake_();
}

uint8_t VgaAdapter::RomFont(uint16_t offset) const { return offset < 1024 ? RomFont8x8[offset] : 0; }

void VgaAdapter::SetCursorPosition(int column, int row) {
  cursorColumn_.store(column, std::memory_order_relaxed);
  cursorRow_.store(row, std::memory_order_relaxed);
  Changed();
}

Rgb6 VgaView::DacEntry(uint8_t index) const { return Unpack(vga_->dac_[index].load(std::memory_order_relaxed)); }

CursorState VgaView::Cursor() const {
  return {vga_->CursorColumn(), vga_->CursorRow(), vga_->cursorStart_.load(std::memory_order_relaxed),
          vga_->cursorEnd_.load(std::memory_order_relaxed)};
}

const uint8_t* VgaView::TextFont() const { return TextFont8x16; }

void VgaView::CopyShownPixels(uint8_t* out) const {
  for (uint32_t i = 0; i < VideoHardware::ShownPixels; ++i) out[i] = vga_->frame_[i].load(std::memory_order_relaxed);
}

void VgaView::CopyTextPage(uint8_t* out) const {
  for (uint32_t i = 0; i < VideoHardware::TextPageBytes; ++i) out[i] = vga_->text_[i].load(std::memory_order_relaxed);
}

std::chrono::steady_clock::time_point VgaView::SleepUntilChanged(std::chrono::steady_clock::time_point soonest) const {
  using Clock = std::chrono::steady_clock;
  // A millisecond after the writer goes on from its delay, its next changes are made and it has
  // settled again (it is rarely a tenth of that late, and its bursts take microseconds).
  constexpr int64_t kAfterResumeNs = 1'000'000;
  const int64_t resume = vga_->resumeNs_.load(std::memory_order_relaxed);
  const int64_t now = ToNs(Clock::now()), soonestNs = ToNs(soonest);
  int64_t look = INT64_MAX;
  if (resume < INT64_MAX - kAfterResumeNs && resume + kAfterResumeNs > now)
    look = std::max(resume + kAfterResumeNs, soonestNs);
  vga_->lookNs_.store(look, std::memory_order_relaxed);
  uint32_t unchanged = 0;
  if (!vga_->changes_.compare_exchange_strong(unchanged, VgaAdapter::kSleepingBit, std::memory_order_acq_rel))
    return soonest;
  return Clock::time_point(Clock::duration(look));
}

void VgaView::CopyDac(Rgb6* out) const {
  for (int i = 0; i < 256; ++i) out[i] = Unpack(vga_->dac_[i].load(std::memory_order_relaxed));
}

}  // namespace wxowl
