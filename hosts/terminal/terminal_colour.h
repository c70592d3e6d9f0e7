// Colours as a terminal takes them: 24-bit where it says it can, else the fixed part of the
// 256-colour palette (the first 16 are the user's theme and would not show the registers).
#pragma once

#include <cstdint>
#include <string>

namespace wxowl {

enum class ColourDepth { Direct, Indexed256 };

// From COLORTERM: "truecolor" or "24bit" give direct colour.
ColourDepth ColourDepthFrom(const char* colorterm);

// The nearest of the 240 fixed colours 16..255 (colour cube and grey ramp) to 0x00RRGGBB.
uint8_t Nearest256(uint32_t rgb);
// The 0x00RRGGBB value of palette colour 16..255.
uint32_t Colour256(uint8_t index);

// A colour in the form a cell keeps: 0x00RRGGBB for direct colour, the palette index otherwise.
inline uint32_t CellColour(ColourDepth depth, uint32_t rgb) {
  return depth == ColourDepth::Direct ? rgb : Nearest256(rgb);
}

// Appends the SGR parameters for a cell colour ("38;2;r;g;b", "48;5;n"...), without CSI or 'm'.
void AppendColourParameters(std::string& out, ColourDepth depth, bool background, uint32_t colour);
// The same into `at`, which has room for 19 bytes; returns the end.
char* PutColourParameters(char* at, ColourDepth depth, bool background, uint32_t colour);
// How many bytes AppendColourParameters appends.
int ColourParameterBytes(ColourDepth depth, uint32_t colour);
// Appends a number 0 or above in decimal.
void AppendNumber(std::string& out, uint32_t n);
// How many digits AppendNumber writes.
constexpr int DecimalDigits(uint32_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace wxowl
