// The emulated VGA adapter: video memory, the colour registers, the cursor and the ROM font.
//
// The program thread writes it; a host's presenter reads it about 70 times a second.
// Every cell is an atomic accessed with relaxed ordering, so the sharing is free of data
// races while each store stays a plain byte move on the program's side.
#pragma once

#include <atomic>
#include <cstdint>

struct Rgb6 {
  uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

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

class VideoHardware {
 public:
  static constexpr uint8_t GraphicsMode = 0x13;
  static constexpr uint8_t TextMode = 0x03;
  static constexpr uint32_t FrameBufferBytes = 65536;
  static constexpr uint32_t ShownPixels = 64000;
  static constexpr int TextColumns = 80;
  static constexpr int TextRows = 25;
  static constexpr uint32_t TextPageBytes = TextColumns * TextRows * 2;

  // The glyphs the adapter uses: `romFont` is the 8x8 set for codes 0..127 (1,024 bytes),
  // `textFont` the 8x16 set of the text mode for codes 0..255 (4,096 bytes).
  VideoHardware(const uint8_t* romFont, const uint8_t* textFont);

  void SetObserver(VideoObserver* observer) { observer_ = observer; }

  // INT 10h, AH = 00h.
  void SetVideoMode(uint8_t mode);
  // INT 10h, AH = 01h: first and last scan line of the cursor in an 8-line cell.
  void SetCursorShape(uint8_t start, uint8_t end);
  // Ports 3C8h/3C9h: one whole colour register.
  void SetDacEntry(uint8_t index, Rgb6 rgb);
  // Copies count bytes within the frame buffer; overlapping ranges work in both directions.
  // Offsets wrap at 64 KiB as they do in a real segment.
  void MovePixels(uint16_t from, uint16_t to, uint16_t count);

  uint8_t Frame(uint16_t offset) const { return frame_[offset].load(std::memory_order_relaxed); }
  void SetFrame(uint16_t offset, uint8_t value) {
    frame_[offset].store(value, std::memory_order_relaxed);
    memoryWritten_.store(true, std::memory_order_release);
  }
  // The text page at B800h; bytes beyond the 80x25 page are not kept.
  uint8_t Text(uint16_t offset) const {
    return offset < TextPageBytes ? text_[offset].load(std::memory_order_relaxed) : 0;
  }
  void SetText(uint16_t offset, uint8_t value) {
    if (offset < TextPageBytes) text_[offset].store(value, std::memory_order_relaxed);
    memoryWritten_.store(true, std::memory_order_release);
  }
  uint8_t RomFont(uint16_t offset) const { return offset < 1024 ? romFont_[offset] : 0; }
  const uint8_t* TextFont() const { return textFont_; }

  Rgb6 DacEntry(uint8_t index) const;
  uint8_t Mode() const { return mode_.load(std::memory_order_relaxed); }

  // The BIOS cursor: 1-based position, shape in an 8-line cell.
  void SetCursorPosition(int column, int row);
  int CursorColumn() const { return cursorColumn_.load(std::memory_order_relaxed); }
  int CursorRow() const { return cursorRow_.load(std::memory_order_relaxed); }
  uint8_t CursorStart() const { return cursorStart_.load(std::memory_order_relaxed); }
  uint8_t CursorEnd() const { return cursorEnd_.load(std::memory_order_relaxed); }
  // The adapter shows no cursor when the start line lies below the end line or outside the cell.
  bool CursorVisible() const;

  // Copies for a presenter: the 64,000 shown pixels, the 4,000-byte text page, 256 registers.
  void CopyShownPixels(uint8_t* out) const;
  void CopyTextPage(uint8_t* out) const;
  void CopyDac(Rgb6* out) const;
  // True when video memory was written since the last call (for one presenter, which then
  // copies the memory only when it may have changed; most of the show changes colours only).
  bool TakeMemoryWritten() { return memoryWritten_.exchange(false, std::memory_order_acquire); }

 private:
  const uint8_t* romFont_;
  const uint8_t* textFont_;
  VideoObserver* observer_ = nullptr;
  std::atomic<uint8_t> frame_[FrameBufferBytes] = {};
  std::atomic<uint8_t> text_[TextPageBytes] = {};
  std::atomic<uint32_t> dac_[256] = {};
  std::atomic<uint8_t> mode_{TextMode};
  std::atomic<bool> memoryWritten_{true};
  std::atomic<int> cursorColumn_{1};
  std::atomic<int> cursorRow_{1};
  std::atomic<uint8_t> cursorStart_{6};
  std::atomic<uint8_t> cursorEnd_{7};
};

// The standard colour of text-mode register k (0..63): two bits per component, weights 42 and 21.
Rgb6 StandardTextColour(uint8_t k);

// Which colour register text colour k (0..15) shows.
uint8_t TextColourRegister(uint8_t k);
