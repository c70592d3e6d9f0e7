// The palette cycler: all motion of the graphics show comes from rewriting colour registers.
#pragma once

#include "app/program.h"

namespace wxowl {

// Entry 300 moves to entry 17, entries 17..299 move up one place; entries 1..16 stay.
void RotatePalette(ProgramState& state, WorkingPalette& table);
// Gives the four static entries 13..16 the greys of the current twinkle phase, then advances it.
void ApplyTwinkle(ProgramState& state, WorkingPalette& table);
// Loads entries first..last into colour registers first-1..last-1, in increasing order.
template <int N>
void UploadPalette(VideoHardware& video, const PaletteTable<N>& table, int first, int last) {
  for (int k = first; k <= last; ++k) video.SetDacEntry(uint8_t(k - 1), table[k]);
}
// One frame of the show: rotate, twinkle, load all 256 registers, wait 25 ms.
void CycleFrame(Program& program, WorkingPalette& table);

}  // namespace wxowl
