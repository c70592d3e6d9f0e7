// A colour table of the show: 1-based entries of three bytes each, red, green, blue.
#pragma once

#include <cstdint>

#include "interface/video_hardware.h"

namespace wxowl {

template <int N>
struct PaletteTable {
  static constexpr int Entries = N;
  // Entry k occupies the 1-based bytes 3k-2..3k, stored here at 3k-3..3k-1.
  uint8_t Bytes[3 * N];

  constexpr Rgb6 operator[](int k) const { return {Bytes[3 * k - 3], Bytes[3 * k - 2], Bytes[3 * k - 1]}; }
  constexpr void Set(int k, Rgb6 c) {
    Bytes[3 * k - 3] = c.R;
    Bytes[3 * k - 2] = c.G;
    Bytes[3 * k - 1] = c.B;
  }
};

using WorkingPalette = PaletteTable<300>;

}  // namespace wxowl
