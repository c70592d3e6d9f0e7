// Colours as a terminal takes them: 24-bit where it says it can, else the fixed part of the
// 256-colour palette (the first 16 are the user's theme and would not show the registers), else
// the 16 colours of the ANSI set (as the PC's text colours, on most terminals), else two tones:
// the terminal's own colours, or the same reversed.
#pragma once

#include <cstdint>
#include <string>

namespace wxowl {

enum class ColourDepth { Direct, Indexed256, Indexed16, Monochrome };

// The nearest of the 240 fixed colours 16..255 (colour cube and grey ramp) to 0x00RRGGBB.
uint8_t Nearest256(uint32_t rgb);
// The 0x00RRGGBB value of palette colour 16..255.
uint32_t Colour256(uint8_t index);
// The nearest of the 16 ANSI colours (0 black, 1 red, ... 7 white, 8 to 15 the bright ones),
// taken as the PC's text colours, which most terminals show them as.
uint8_t Nearest16(uint32_t rgb);
// A colour's brightness to the eye (ITU-R BT.601 weights), 0 to 255000.
int Luminance(uint32_t rgb);
// Whether a colour is light, brighter than mid-grey: in two tones, the terminal's foreground
// rather than its background.
inline bool IsLight(uint32_t rgb) { return Luminance(rgb) >= 96 * 1000; }

// A colour in the form a cell keeps: 0x00RRGGBB for direct colour, the palette index in 256 or
// 16 colours, 1 for light and 0 for dark in two tones.
inline uint32_t CellColour(ColourDepth depth, uint32_t rgb) {
  switch (depth) {
    case ColourDepth::Direct: return rgb;
    case ColourDepth::Indexed256: return Nearest256(rgb);
    case ColourDepth::Indexed16: return Nearest16(rgb);
    case ColourDepth::Monochrome: return IsLight(rgb);
  }
  return rgb;
}

// Appends the SGR parameters for a cell colour ("38;2;r;g;b", "48;5;n", "91"...), without CSI
// or 'm'; a 24-bit colour with a palette index in its top byte is written as that index. Two
// tones have no colour parameters: the cell screen writes them as reverse video.
void AppendColourParameters(std::string& out, ColourDepth depth, bool background, uint32_t colour);
// The same into `at`, which has room for 19 bytes; returns the end.
char* PutColourParameters(char* at, ColourDepth depth, bool background, uint32_t colour);
// How many bytes AppendColourParameters appends.
int ColourParameterBytes(ColourDepth depth, bool background, uint32_t colour);
// Appends a number 0 or above in decimal.
void AppendNumber(std::string& out, uint32_t n);
// How many digits AppendNumber writes.
constexpr int DecimalDigits(uint32_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace wxowl
