#include "hosts/terminal/terminal_colour.h"

#include <cstdlib>
#include <string_view>

namespace wxowl {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

int Distance(uint32_t a, uint32_t b) {
  // Weighted towards green, as the eye is; good enough to pick among fixed steps.
  const int dr = Channel(a, 16) - Channel(b, 16), dg = Channel(a, 8) - Channel(b, 8),
            db = Channel(a, 0) - Channel(b, 0);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

}  // namespace

ColourDepth ColourDepthFrom(const char* colorterm) {
  const std::string_view value = colorterm ? colorterm : "";
  return value == "truecolor" || value == "24bit" ? ColourDepth::Direct : ColourDepth::Indexed256;
}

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

void AppendColourParameters(std::string& out, ColourDepth depth, bool background, uint32_t colour) {
  out += background ? "48;" : "38;";
  if (depth == ColourDepth::Direct) {
    out += "2;";
    out += std::to_string(Channel(colour, 16));
    out += ';';
    out += std::to_string(Channel(colour, 8));
    out += ';';
    out += std::to_string(Channel(colour, 0));
  } else {
    out += "5;";
    out += std::to_string(colour);
  }
}

}  // namespace wxowl
