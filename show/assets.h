// The show's built-in data: the colour tables, the static greys, the credits and the picture.
#pragma once

#include <array>
#include <cstdint>

#include "show/palette_table.h"

namespace wxowl {

// The contents the two working tables start every run with.
extern const WorkingPalette InitialGlowPalette;
extern const WorkingPalette InitialStaticPalette;
extern const PaletteTable<17> FlashPalette;
// G0..G3, the four colours of the static.
inline constexpr Rgb6 GreyCycle[4] = {{0, 0, 0}, {21, 21, 21}, {32, 32, 42}, {43, 43, 47}};

struct CreditRecord {
  uint8_t Character, Column, Row;
};
constexpr int kCreditLetters = 285;
// Record i (1-based) is CreditsTable[i - 1].
extern const std::array<CreditRecord, kCreditLetters> CreditsTable;

// Picture byte i (1-based) belongs at frame-buffer offset i and is ShowPicture[i - 1].
constexpr int kShowPictureBytes = 52417;
extern const uint8_t ShowPicture[kShowPictureBytes];

// NoiseBand: the frame-buffer offsets from the picture's last byte to one past the shown
// screen, the rows that the static fills and the fade clears.
constexpr int32_t kNoiseBandFirst = 52417;
constexpr int32_t kNoiseBandLast = 64000;

}  // namespace wxowl
