// The VGA's own clock as a display shows it: 70.086 frames a second in both of the program's
// modes (a 25.175 MHz dot clock, 800 dots by 449 lines), the cursor blinking every 16 frames
// and characters with attribute bit 7 every 32.
#pragma once

#include <cstdint>

namespace wxowl {

constexpr double kVgaFrameHz = 25'175'000.0 / (800 * 449);
constexpr int kCursorBlinkFrames = 16;
constexpr int kAttributeBlinkFrames = 32;

// The VGA frame under way `ns` nanoseconds after the display started.
constexpr uint64_t VgaFrameAt(int64_t ns) { return ns <= 0 ? 0 : uint64_t(double(ns) * kVgaFrameHz / 1e9); }

// The first nanosecond of VGA frame `frame`, counted as VgaFrameAt counts.
constexpr int64_t VgaFrameStartNs(uint64_t frame) {
  int64_t ns = int64_t(double(frame) * 1e9 / kVgaFrameHz);
  while (VgaFrameAt(ns) < frame) ++ns;
  return ns;
}

// The first VGA frame after `frame` at which a thing blinking every `period` frames turns.
constexpr uint64_t NextBlinkStep(uint64_t frame, int period) { return (frame / period + 1) * period; }

// Whether each blinking thing is lit during VGA frame `frame`.
constexpr bool CursorBlinkOn(uint64_t frame) { return (frame / kCursorBlinkFrames) % 2 == 0; }
constexpr bool AttributeBlinkOn(uint64_t frame) { return (frame / kAttributeBlinkFrames) % 2 == 0; }

}  // namespace wxowl
