// The show's colour tables and credits, written down by the rules they follow.
#include "show/assets.h"

#include <string_view>

namespace wxowl {

namespace {

// Black, then the eight greens of the lettering, dark to bright.
constexpr Rgb6 kLetteringRamp[9] = {{0, 0, 0},    {4, 15, 4},   {6, 21, 6},   {8, 28, 8},  {11, 35, 11},
                                    {13, 42, 13}, {16, 49, 16}, {18, 56, 18}, {21, 63, 21}};

// The rising edge of the glow climbs by one per entry from 1 at entry 61, but holds its value
// at these entries, so that it reaches 63 at entry 147.
constexpr int kRisingHolds[] = {63,  67,  70,  74,  77,  81,  84,  88,  91,  97,  101, 104,
                                108, 111, 115, 118, 122, 125, 129, 132, 136, 139, 143, 146};

constexpr Rgb6 kBlueAndDark[3] = {{3, 0, 63}, {2, 1, 1}, {2, 2, 2}};

constexpr Rgb6 kTealCrest[26] = {
    {2, 8, 4},   {2, 15, 6},  {2, 21, 7},  {2, 27, 8},  {2, 30, 9},  {2, 32, 10}, {2, 34, 12},
    {2, 35, 15}, {2, 37, 16}, {2, 40, 17}, {2, 43, 18}, {2, 46, 19}, {2, 48, 21}, {1, 51, 22},
    {1, 53, 23}, {1, 55, 24}, {1, 57, 25}, {1, 60, 27}, {1, 63, 28}, {1, 55, 28}, {1, 50, 28},
    {1, 47, 28}, {1, 42, 28}, {1, 38, 27}, {1, 35, 26}, {1, 32, 24}};

constexpr WorkingPalette MakeGlowPalette() {
  WorkingPalette t{};
  for (int k = 1; k <= 9; ++k) t.Set(k, kLetteringRamp[k - 1]);
  for (int k = 10; k <= 60; ++k) t.Set(k, GreyCycle[k % 4]);
  int g = 0;
  for (int k = 61; k <= 147; ++k) {
    bool holds = false;
    for (int h : kRisingHolds) holds = holds || h == k;
    if (!holds) ++g;
    t.Set(k, {0, uint8_t(g), 0});
  }
  for (int k = 148; k <= 171; ++k) t.Set(k, {0, uint8_t(5 * (172 - k) / 2), 0});
  for (int k = 172; k <= 174; ++k) t.Set(k, kBlueAndDark[k - 172]);
  for (int k = 175; k <= 200; ++k) t.Set(k, kTealCrest[k - 175]);
  for (int k = 201; k <= 288; ++k) t.Set(k, GreyCycle[k % 4]);
  // From entry 289 on the greys run one entry later: 288 and 289 are both G0.
  for (int k = 289; k <= 300; ++k) t.Set(k, GreyCycle[(k - 1) % 4]);
  return t;
}

constexpr WorkingPalette MakeStaticPalette() {
  WorkingPalette t{};
  for (int k = 1; k <= 9; ++k) t.Set(k, kLetteringRamp[k - 1]);
  for (int k = 10; k <= 198; ++k) t.Set(k, GreyCycle[k % 4]);
  // From entry 199 on the greys run one entry earlier: G2 at 198 is followed by G0.
  for (int k = 199; k <= 300; ++k) t.Set(k, GreyCycle[(k + 1) % 4]);
  return t;
}

constexpr PaletteTable<17> MakeFlashPalette() {
  constexpr Rgb6 kFlash[11] = {{0, 0, 0},  {15, 1, 1}, {21, 2, 1}, {28, 3, 2}, {35, 4, 2}, {42, 5, 3},
                               {49, 6, 3}, {56, 7, 4}, {63, 8, 4}, {32, 9, 5}, {43, 10, 5}};
  PaletteTable<17> t{};
  for (int k = 1; k <= 11; ++k) t.Set(k, kFlash[k - 1]);
  return t;
}

// The credits text; every non-blank character becomes a record in reading order.
constexpr std::string_view kCreditsText[7] = {
    "Coded by Mr. Tinder [KeL]",
    "VGA logo by Bramblethorn 42 [KeL]",
    "",
    "The owl picture was originally scanned, but underwent heavy modification",
    "to get all that color logic to work... And if you don't like the small",
    "font below the picture, don't blame me, it's from YOUR rom! (in the",
    "$f000:$fa6e to $f000:$fa6e+128*8 region, a fun place i just discovered)",
};

constexpr std::array<CreditRecord, kCreditLetters> MakeCredits() {
  std::array<CreditRecord, kCreditLetters> c{};
  int n = 0;
  for (int row = 1; row <= 7; ++row)
    for (size_t column = 1; column <= kCreditsText[row - 1].size(); ++column) {
      const char ch = kCreditsText[row - 1][column - 1];
      if (ch != ' ') c[n++] = {uint8_t(ch), uint8_t(column), uint8_t(row)};
    }
  return c;
}

constexpr int CountLetters() {
  int n = 0;
  for (std::string_view row : kCreditsText)
    for (char ch : row) n += ch != ' ';
  return n;
}
static_assert(CountLetters() == kCreditLetters);

}  // namespace

const WorkingPalette InitialGlowPalette = MakeGlowPalette();
const WorkingPalette InitialStaticPalette = MakeStaticPalette();
const PaletteTable<17> FlashPalette = MakeFlashPalette();

const std::array<CreditRecord, kCreditLetters> CreditsTable = MakeCredits();

}  // namespace wxowl
