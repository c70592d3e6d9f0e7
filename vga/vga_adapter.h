// The emulated VGA adapter: video memory, the colour registers, the cursor and the fonts.
//
// The program thread writes it; a host's presenter reads it through a VgaView about 70 times
// a second. Every cell is an atomic accessed with relaxed ordering, so the sharing is free of
// data races while each store stays a plain byte move on the program's side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "interface/video_hardware.h"

namespace wxowl {

// What the adapter reports to whoever drives it: the trace of the capture host, and the bus
// model of the real hosts.
class VideoObserver {
 public:
  virtual void OnSetVideoMode(uint8_t mode) = 0;
  virtual void OnSetDacEntry(uint8_t index, Rgb6 rgb) = 0;
  virtual void OnSetCursorShape(uint8_t start, uint8_t end) = 0;
  virtual void OnMovePixels(uint32_t count) = 0;

 protected:
  ~VideoObserver() = default;
};

class VgaAdapter final : public VideoHardware {
 public:
  // Starts in text mode with a blank page (spaces in attribute 07h), the standard text
  // colours in registers 0..63 and the cursor at column 1, row 1.
  VgaAdapter();

  void SetVideoMode(uint8_t mode) override;
  void SetCursorShape(uint8_t start, uint8_t end) override;
  void SetDacEntry(uint8_t index, Rgb6 rgb) override;
  void MovePixels(uint16_t from, uint16_t to, uint16_t count) override;
  uint8_t Frame(uint16_t offset) const override { return frame_[offset].load(std::memory_order_relaxed); }
  void SetFrame(uint16_t offset, uint8_t value) override {
    frame_[offset].store(value, std::memory_order_relaxed);
    MarkWritten();
    Changed();
  }
  uint8_t Text(uint16_t offset) const override {
    return offset < TextPageBytes ? text_[offset].load(std::memory_order_relaxed) : 0;
  }
  void SetText(uint16_t offset, uint8_t value) override {
    if (offset < TextPageBytes) text_[offset].store(value, std::memory_order_relaxed);
    MarkWritten();
    Changed();
  }
  uint8_t RomFont(uint16_t offset) const override;

  // The machine services' side: who hears of each adapter call, and the BIOS cursor position
  // that console output moves (1-based).
  void SetObserver(VideoObserver* observer) { observer_ = observer; }
  // Runs on the writing thread when it settles (below) after changing what the adapter shows
  // while a presenter sleeps (VgaView::SleepUntilChanged); set before the program starts.
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }
  // The writing thread, wherever it stops for a while (a delay, a copy's bus time, a wait for a
  // key or the disk, its end): what it has changed so far is whole, and a sleeping presenter
  // that has a change to show is woken now, unless it has said it will look within a display
  // frame anyway (VgaView::SleepUntilChanged). A burst of changes (a whole palette, a screenful
  // of text) so wakes it at most once, after its last write. `resume`: when the writer goes on
  // (the end of a delay; max() when that is not known, as in a wait for a key).
  void Settle(std::chrono::steady_clock::time_point resume = std::chrono::steady_clock::time_point::max());
  void SetCursorPosition(int column, int row);
  int CursorColumn() const { return cursorColumn_.load(std::memory_order_relaxed); }
  int CursorRow() const { return cursorRow_.load(std::memory_order_relaxed); }

 private:
  friend class VgaView;
  void ResetTextMode();
  // After every write of video memory: the count of writes that any number of readers
  // compare (only the program thread writes, so no read-modify-write).
  void MarkWritten() {
    memoryWrites_.store(memoryWrites_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  // Marks what the adapter shows as changed, for the presenter's next look or the next Settle.
  void Changed() { changes_.fetch_or(kChangedBit, std::memory_order_acq_rel); }

  static constexpr uint32_t kChangedBit = 1, kSleepingBit = 2;
  // How soon a presenter's own look must come for a settle to leave it asleep: within one of
  // the VGA's 70 Hz frames.
  static constexpr int64_t kLookWithinNs = 14'000'000;
  VideoObserver* observer_ = nullptr;
  std::function<void()> wake_;
  mutable std::atomic<uint32_t> changes_{kChangedBit};
  // Nanoseconds of the steady clock: when the writer goes on after its last settle, and when a
  // sleeping presenter will look by itself (INT64_MAX: not known, never).
  std::atomic<int64_t> resumeNs_{INT64_MAX};
  mutable std::atomic<int64_t> lookNs_{INT64_MAX};
  std::atomic<uint8_t> frame_[FrameBufferBytes] = {};
  std::atomic<uint8_t> text_[TextPageBytes] = {};
  std::atomic<uint32_t> dac_[256] = {};
  std::atomic<uint8_t> mode_{TextMode};
  std::atomic<uint64_t> memoryWrites_{1};
  std::atomic<int> cursorColumn_{1};
  std::atomic<int> cursorRow_{1};
  std::atomic<uint8_t> cursorStart_{6};
  std::atomic<uint8_t> cursorEnd_{7};
};

// The standard colour of text-mode register k (0..63): two bits per component, weights 42 and 21.
Rgb6 StandardTextColour(uint8_t k);

// Which colour register text colour k (0..15) shows.
uint8_t TextColourRegister(uint8_t k);

}  // namespace wxowl
