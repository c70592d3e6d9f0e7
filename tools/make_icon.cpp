// Makes the program's icon from the show's picture: the owl's face, square as a 4:3 monitor
// shows it, under the grey ramp of assets/picture-preview.png, at the size asked for.
//
//   make_icon PICTURE.RAW SIZE OUT.png
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/png_writer.h"

using namespace wxowl;

namespace {

constexpr int kWidth = 320;
constexpr int kPictureBytes = 52417;
constexpr int kDarkest = 97, kBrightest = 254;
// The face panel is columns 66..257; 160 of its 164 rows, each 1.2 times as tall as a column
// is wide on the monitor, make a square with its 192 columns.
constexpr int kLeft = 66, kTop = 2, kColumns = 192, kRows = 160;

// How much of source cell [i, i+1) lies inside [from, to).
double Overlap(int i, double from, double to) { return std::fmax(0.0, std::fmin(to, i + 1.0) - std::fmax(from, double(i))); }

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 4 ? std::atoi(argv[2]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon PICTURE.RAW SIZE OUT.png (SIZE 1..1024)\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (picture.size() != kPictureBytes) {
    std::fprintf(stderr, "make_icon: %s is not the %d-byte picture\n", argv[1], kPictureBytes);
    return 1;
  }
  // File byte i-1 holds the pixel at frame-buffer offset i.
  auto grey = [&](int column, int row) {
    const int level = picture[size_t((kTop + row) * kWidth + kLeft + column - 1)];
    return double(level - kDarkest) * 255.0 / (kBrightest - kDarkest);
  };

  ScreenImage icon{size, size, std::vector<uint32_t>(size_t(size) * size)};
  const double across = double(kColumns) / size, down = double(kRows) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The mean over the source area this icon pixel covers.
      const double x0 = x * across, x1 = x0 + across, y0 = y * down, y1 = y0 + down;
      double sum = 0, weight = 0;
      for (int row = int(y0); row < int(std::ceil(y1)) && row < kRows; ++row) {
        const double wy = Overlap(row, y0, y1);
        for (int column = int(x0); column < int(std::ceil(x1)) && column < kColumns; ++column) {
          const double w = wy * Overlap(column, x0, x1);
          sum += w * grey(column, row);
          weight += w;
        }
      }
      const uint32_t v = uint32_t(std::lround(sum / weight));
      icon.Pixels[size_t(y) * size + x] = v << 16 | v << 8 | v;
    }
  }
  std::string error;
  if (!WritePng(argv[3], icon, error)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  return 0;
}
