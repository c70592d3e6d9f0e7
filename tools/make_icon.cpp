// Makes the program's icon at the size asked for. From 48 pixels up it is the show's picture:
// the owl's face, square as a 4:3 monitor shows it, under the grey ramp of
// assets/picture-preview.png. A photograph is mush at 32 pixels and below, so the small sizes
// are drawn for their size instead: the ear tufts, the facial discs, the eyes in the glow's
// green and the beak, each pixel the colour of the shape that holds its centre.
//
//   make_icon PICTURE.RAW SIZE OUT.png
//   make_icon PICTURE.RAW SIZE OUT.rgb   (the pixels as 32-bit 0x00RRGGBB, little-endian,
//                                          row by row: for a program to carry as its window's icon)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/png_encoder.h"
#include "os/output_file.h"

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

ScreenImage FromPicture(const std::vector<unsigned char>& picture, int size) {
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
  return icon;
}

// The small icon's shapes in a unit square, later over earlier.
struct Shape {
  enum Kind { Ellipse, Triangle } Is;
  double A, B, C, D, E, F;  // ellipse: centre x, y and radii x, y; triangle: three corners
  uint32_t Colour;
  bool Mirrored;  // drawn again mirrored about the middle
};

bool Holds(const Shape& s, double x, double y) {
  if (s.Is == Shape::Ellipse) {
    const double dx = (x - s.A) / s.C, dy = (y - s.B) / s.D;
    return dx * dx + dy * dy <= 1.0;
  }
  auto side = [&](double ax, double ay, double bx, double by) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
  const double d1 = side(s.A, s.B, s.C, s.D), d2 = side(s.C, s.D, s.E, s.F), d3 = side(s.E, s.F, s.A, s.B);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

Shape Mirror(Shape s) {
  s.A = 1 - s.A;
  if (s.Is == Shape::Triangle) s.C = 1 - s.C, s.E = 1 - s.E;
  return s;
}

ScreenImage Drawn(int size) {
  constexpr uint32_t kNight = 0x000000, kFeathers = 0x7a6a58, kDisc = 0xc9b9a0, kGlow = 0x3ce03c,
                     kPupil = 0x000000, kBeak = 0xe8c050;
  const Shape shapes[] = {
      {Shape::Triangle, 0.06, 0.02, 0.40, 0.30, 0.08, 0.50, kFeathers, true},  // ear tuft
      {Shape::Ellipse, 0.50, 0.58, 0.46, 0.41, 0, 0, kFeathers, false},       // head
      {Shape::Ellipse, 0.31, 0.52, 0.22, 0.22, 0, 0, kDisc, true},            // facial disc
      {Shape::Ellipse, 0.31, 0.52, 0.14, 0.14, 0, 0, kGlow, true},            // eye
      {Shape::Ellipse, 0.31, 0.52, 0.07, 0.07, 0, 0, kPupil, true},           // pupil
      {Shape::Triangle, 0.42, 0.66, 0.58, 0.66, 0.50, 0.86, kBeak, false},    // beak
  };
  ScreenImage icon{size, size, std::vector<uint32_t>(size_t(size) * size, kNight)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      for (const Shape& s : shapes)
        if (Holds(s, u, v) || (s.Mirrored && Holds(Mirror(s), u, v))) icon.Pixels[size_t(y) * size + x] = s.Colour;
    }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 4 ? std::atoi(argv[2]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon PICTURE.RAW SIZE OUT.png|OUT.rgb (SIZE 1..1024)\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (picture.size() != kPictureBytes) {
    std::fprintf(stderr, "make_icon: %s is not the %d-byte picture\n", argv[1], kPictureBytes);
    return 1;
  }
  const ScreenImage icon = size <= 32 ? Drawn(size) : FromPicture(picture, size);
  const std::string out = argv[3];
  if (out.size() > 4 && out.ends_with(".rgb")) {
    std::ofstream raw(out, std::ios::binary);
    for (const uint32_t p : icon.Pixels) {
      const char bytes[4] = {char(p), char(p >> 8), char(p >> 16), 0};
      raw.write(bytes, 4);
    }
    if (raw.flush()) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  std::string error;
  std::vector<uint8_t> png;
  if (!EncodePng(icon, png)) error = "the PNG could not be encoded";
  if (!error.empty() || !WriteOutputFile(argv[3], png.data(), png.size(), error)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  return 0;
}
