// ansi_png: turns a terminal capture with colours (`tmux capture-pane -p -e`) into a PNG,
// 8x16 dots a cell, with the program's own text font for characters and exact shapes for
// the block symbols (half blocks, quadrants, sextants) the graphics are drawn with; reverse
// video swaps a cell's colours.
//
//   ansi_png CAPTURE.ans OUT.png [COLUMNS ROWS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "display/png_encoder.h"
#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/terminal_colour.h"
#include "os/output_file.h"
#include "vga/fonts.h"

using namespace wxowl;

namespace {

constexpr int kCellW = 8, kCellH = 16;
constexpr uint32_t kDefaultFg = 0xAAAAAA, kDefaultBg = 0x000000;

// The terminal's 16 colours, as the VGA's.
constexpr uint32_t kBasic[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

uint32_t Xterm256(int n) { return n < 16 ? kBasic[n] : Colour256(uint8_t(n)); }

struct ScreenCell {
  char32_t Char = U' ';
  uint32_t Fg = kDefaultFg, Bg = kDefaultBg;
};

int Cp437Code(char32_t c) {
  for (int k = 1; k < 256; ++k)
    if (Cp437ToUnicode(uint8_t(k)) == c) return k;
  return c == U' ' ? 32 : '?';
}

char32_t NextUtf8(const std::string& s, size_t& i) {
  const uint8_t b = uint8_t(s[i++]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? b & 7 : extra == 2 ? b & 15 : extra == 1 ? b & 31 : b;
  while (extra-- > 0 && i < s.size()) c = c << 6 | (uint8_t(s[i++]) & 0x3F);
  return c;
}

void ApplySgr(const std::string& params, uint32_t& fg, uint32_t& bg, bool& reverse) {
  std::vector<int> p;
  std::stringstream in(params);
  for (std::string part; std::getline(in, part, ';');) p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      fg = kDefaultFg;
      bg = kDefaultBg;
      reverse = false;
    } else if (v == 7 || v == 27) {
      reverse = v == 7;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      uint32_t colour = 0;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = Xterm256(p[i + 2]);
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 8 | uint32_t(p[i + 4]);
        i += 4;
      }
      (v == 38 ? fg : bg) = colour;
    } else if (v >= 30 && v <= 37) {
      fg = kBasic[v - 30];
    } else if (v >= 90 && v <= 97) {
      fg = kBasic[v - 90 + 8];
    } else if (v >= 40 && v <= 47) {
      bg = kBasic[v - 40];
    } else if (v >= 100 && v <= 107) {
      bg = kBasic[v - 100 + 8];
    } else if (v == 39) {
      fg = kDefaultFg;
    } else if (v == 49) {
      bg = kDefaultBg;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: ansi_png CAPTURE.ans OUT.png [COLUMNS ROWS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  int columns = argc == 5 ? std::atoi(argv[3]) : 80, rows = argc == 5 ? std::atoi(argv[4]) : int(lines.size());
  std::vector<ScreenCell> cells(size_t(columns) * size_t(rows));
  uint32_t fg = kDefaultFg, bg = kDefaultBg;
  bool reverse = false;
  for (int row = 0; row < rows && row < int(lines.size()); ++row) {
    const std::string& s = lines[size_t(row)];
    int column = 0;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
        size_t end = i + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
        if (end < s.size() && s[end] == 'm') ApplySgr(s.substr(i + 2, end - i - 2), fg, bg, reverse);
        i = end + 1;
        continue;
      }
      const char32_t c = NextUtf8(s, i);
      if (column < columns)
        cells[size_t(row) * size_t(columns) + size_t(column)] = reverse ? ScreenCell{c, bg, fg} : ScreenCell{c, fg, bg};
      ++column;
    }
  }

  ScreenImage image;
  image.Width = columns * kCellW;
  image.Height = rows * kCellH;
  image.Pixels.assign(size_t(image.Width) * size_t(image.Height), 0);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const ScreenCell& cell = cells[size_t(row) * size_t(columns) + size_t(column)];
      const int code = Cp437Code(cell.Char);
      for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x) {
          bool block = false;
          bool on = BlockCovers(cell.Char, (x + 0.5) / kCellW, (y + 0.5) / kCellH, block);
          if (!block) on = (TextFont8x16[code * 16 + y] >> (7 - x)) & 1;
          image.Pixels[size_t(row * kCellH + y) * size_t(image.Width) + size_t(column * kCellW + x)] =
              on ? cell.Fg : cell.Bg;
        }
    }
  std::string error;
  std::vector<uint8_t> png;
  if (!EncodePng(image, png)) error = "the PNG could not be encoded";
  if (!error.empty() || !WriteOutputFile(argv[2], png.data(), png.size(), error)) {
    std::fprintf(stderr, "ansi_png: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
