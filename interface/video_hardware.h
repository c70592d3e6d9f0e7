// The VGA adapter as the program drives it: the video BIOS's mode and cursor-shape calls,
// the colour registers, the two video memories and the ROM's 8x8 font. This is everything the
// program may touch; how the adapter is shown is the hosts' business.
#pragma once

#include <cstdint>

namespace wxowl {

struct Rgb6 {
  uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

class VideoHardware {
 public:
  static constexpr uint8_t GraphicsMode = 0x13;
  static constexpr uint8_t TextMode = 0x03;
  static constexpr uint32_t FrameBufferBytes = 65536;
  // Mode 13h shows 320x200 pixels, one byte each, row after row from offset 0.
  static constexpr int ScreenWidth = 320;
  static constexpr int ScreenHeight = 200;
  static constexpr uint32_t ShownPixels = ScreenWidth * ScreenHeight;
  static constexpr int TextColumns = 80;
  static constexpr int TextRows = 25;
  static constexpr uint32_t TextPageBytes = TextColumns * TextRows * 2;

  // INT 10h, AH = 00h.
  virtual void SetVideoMode(uint8_t mode) = 0;
  // INT 10h, AH = 01h: first and last scan line of the cursor in an 8-line cell.
  virtual void SetCursorShape(uint8_t start, uint8_t end) = 0;
  // Ports 3C8h/3C9h: one whole colour register; each component keeps its low 6 bits.
  virtual void SetDacEntry(uint8_t index, Rgb6 rgb) = 0;
  // Copies count bytes within the frame buffer; overlapping ranges work in both directions.
  // Offsets wrap at 64 KiB as they do in a real segment.
  virtual void MovePixels(uint16_t from, uint16_t to, uint16_t count) = 0;

  // The frame buffer at A000h.
  virtual uint8_t Frame(uint16_t offset) const = 0;
  virtual void SetFrame(uint16_t offset, uint8_t value) = 0;
  // The text page at B800h; bytes beyond the 80x25 page are not kept.
  virtual uint8_t Text(uint16_t offset) const = 0;
  virtual void SetText(uint16_t offset, uint8_t value) = 0;
  // The ROM's 8x8 glyphs for codes 0..127 at F000:FA6Eh, 8 bytes a glyph.
  virtual uint8_t RomFont(uint16_t offset) const = 0;

 protected:
  ~VideoHardware() = default;
};

}  // namespace wxowl
