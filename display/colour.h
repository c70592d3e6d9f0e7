// The colour registers hold 6 bits a component; screens take 8.
#pragma once

#include <cstdint>

#include "vga/vga_adapter.h"

namespace wxowl {

// Widens a 6-bit component so that 0 stays 0 and 63 becomes 255, repeating the top bits.
constexpr uint8_t Widen6To8(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// A register's colour as 0x00RRGGBB.
constexpr uint32_t PackedColour(Rgb6 c) {
  return uint32_t(Widen6To8(c.R)) << 16 | uint32_t(Widen6To8(c.G)) << 8 | Widen6To8(c.B);
}

// All 256 registers as 0x00RRGGBB, once for each change of them rather than for every dot.
inline void PackPalette(const Rgb6* dac, uint32_t* out) {
  for (int k = 0; k < 256; ++k) out[k] = PackedColour(dac[k]);
}

}  // namespace wxowl
