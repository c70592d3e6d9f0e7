#include "hosts/terminal/terminal_colour.h"

#include <array>
#include <cstring>

namespace wxowl {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
// The ANSI colours 0 to 15 as the PC's text colours.
constexpr uint32_t kAnsiColours[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                       0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                       0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

int Distance(uint32_t a, uint32_t b) {
  // Weighted towards green, as the eye is; good enough to pick among fixed steps.
  const int dr = Channel(a, 16) - Channel(b, 16), dg = Channel(a, 8) - Channel(b, 8),
            db = Channel(a, 0) - Channel(b, 0);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The nearest of the cube's six levels to each of 0 to 255.
constexpr auto kNearestCubeLevel = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if ((kCubeLevels[i] > v ? kCubeLevels[i] - v : v - kCubeLevels[i]) <
          (kCubeLevels[best] > v ? kCubeLevels[best] - v : v - kCubeLevels[best]))
        best = i;
    table[size_t(v)] = uint8_t(best);
  }
  return table;
}();

int NearestCubeLevel(int v) { return kNearestCubeLevel[size_t(v)]; }

}  // namespace

uint32_t Colour256(uint8_t index) {
  if (index >= 232) {
    const uint32_t v = 8 + 10u * (index - 232u);
    return v << 16 | v << 8 | v;
  }
  const int k = index < 16 ? 0 : index - 16;
  return uint32_t(kCubeLevels[k / 36]) << 16 | uint32_t(kCubeLevels[k / 6 % 6]) << 8 | kCubeLevels[k % 6];
}

uint8_t Nearest256(uint32_t rgb) {
  const uint8_t cube = uint8_t(16 + 36 * NearestCubeLevel(Channel(rgb, 16)) +
                               6 * NearestCubeLevel(Channel(rgb, 8)) + NearestCubeLevel(Channel(rgb, 0)));
  const int mean = (Channel(rgb, 16) + Channel(rgb, 8) + Channel(rgb, 0)) / 3;
  const int step = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
  const uint8_t grey = uint8_t(232 + step);
  return Distance(rgb, Colour256(grey)) < Distance(rgb, Colour256(cube)) ? grey : cube;
}

uint8_t Nearest16(uint32_t rgb) {
  uint8_t best = 0;
  for (uint8_t k = 1; k < 16; ++k)
    if (Distance(rgb, kAnsiColours[k]) < Distance(rgb, kAnsiColours[best])) best = k;
  return best;
}

int Luminance(uint32_t rgb) { return 299 * Channel(rgb, 16) + 587 * Channel(rgb, 8) + 114 * Channel(rgb, 0); }

void AppendNumber(std::string& out, uint32_t n) {
  char digits[10];
  int count = 0;
  do {
    digits[9 - count++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(digits + 10 - count, size_t(count));
}

// 0 to 255 in decimal, without leading zeros: four bytes copied, as many kept as it has digits.
struct Decimal {
  char Digits[4];
  int Count;
};
constexpr auto kDecimals = [] {
  std::array<Decimal, 256> table{};
  for (int v = 0; v < 256; ++v) {
    Decimal& d = table[size_t(v)];
    if (v >= 100) d.Digits[d.Count++] = char('0' + v / 100);
    if (v >= 10) d.Digits[d.Count++] = char('0' + v / 10 % 10);
    d.Digits[d.Count++] = char('0' + v % 10);
  }
  return table;
}();

char* PutByte(char* at, uint32_t v) {
  const Decimal& d = kDecimals[v & 255];
  std::memcpy(at, d.Digits, 4);
  return at + d.Count;
}

char* PutColourParameters(char* at, ColourDepth depth, bool background, uint32_t colour) {
  if (depth == ColourDepth::Monochrome) return at;
  if (depth == ColourDepth::Indexed16) {
    // 30 to 37 and 40 to 47, the bright ones 90 to 97 and 100 to 107.
    const uint32_t ansi = colour & 15;
    return PutByte(at, (ansi < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + ansi % 8);
  }
  *at++ = background ? '4' : '3';
  *at++ = '8';
  *at++ = ';';
  if (depth == ColourDepth::Direct && colour >> 24 == 0) {
    *at++ = '2';
    for (int shift : {16, 8, 0}) {
      *at++ = ';';
      at = PutByte(at, uint32_t(Channel(colour, shift)));
    }
  } else {
    *at++ = '5';
    *at++ = ';';
    at = PutByte(at, depth == ColourDepth::Direct ? colour >> 24 : colour & 255);
  }
  return at;
}

void AppendColourParameters(std::string& out, ColourDepth depth, bool background, uint32_t colour) {
  char parameters[19];
  out.append(parameters, size_t(PutColourParameters(parameters, depth, background, colour) - parameters));
}

int ColourParameterBytes(ColourDepth depth, bool background, uint32_t colour) {
  if (depth == ColourDepth::Monochrome) return 0;
  if (depth == ColourDepth::Indexed16) return 2 + int(background && (colour & 15) >= 8);
  if (depth != ColourDepth::Direct) return 5 + kDecimals[colour & 255].Count;
  if (colour >> 24) return 5 + kDecimals[colour >> 24].Count;
  return 7 + kDecimals[size_t(Channel(colour, 16))].Count + kDecimals[size_t(Channel(colour, 8))].Count +
         kDecimals[size_t(Channel(colour, 0))].Count;
}

}  // namespace wxowl
