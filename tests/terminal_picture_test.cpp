// The terminal's pictures: the picture's place in the cells, the kind of picture, and the
// symbols that show the registers, fitted directly or by chafa.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "display/colour.h"
#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/chafa_strip.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/quadrant_fit.h"
#include "hosts/terminal/symbol_cells.h"
#include "hosts/terminal/terminal_colour.h"

namespace wxowl {

namespace {

TEST(TerminalPicture, FitsFourByThreeIntoWholeCells) {
  struct Case {
    int Columns, Rows;
    double Aspect;
    PictureArea Area;
  };
  const Case cases[] = {
      {80, 25, 2.0, {6, 0, 67, 25}},   {200, 60, 2.0, {20, 0, 160, 60}}, {40, 60, 2.0, {0, 22, 40, 15}},
      {80, 25, 1.0, {23, 0, 33, 25}},  {10, 2, 2.0, {2, 0, 5, 2}},
  };
  for (const Case& c : cases) {
    const PictureArea a = FitPictureToCells(c.Columns, c.Rows, c.Aspect);
    EXPECT_EQ(a.Column, c.Area.Column) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(a.Row, c.Area.Row) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(a.Columns, c.Area.Columns) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(a.Rows, c.Area.Rows) << c.Columns << "x" << c.Rows;
  }
}

TEST(TerminalPicture, KindFromTheSettingOrTheTerminal) {
  struct Case {
    const char* Setting;
    std::vector<std::string> Environment;
    PictureKind Kind;
  };
  const Case cases[] = {
      {"sextants", {"TERM=xterm-kitty"}, PictureKind::Sextants},
      {"half", {}, PictureKind::Half},
      {"sixel", {"TERM=xterm"}, PictureKind::Sixel},
      {"kitty", {}, PictureKind::Kitty},
      {nullptr, {"TERM=xterm-256color"}, PictureKind::Quadrants},
      {"", {"TERM=xterm-kitty"}, PictureKind::Kitty},
      {nullptr, {"TERM=foot"}, PictureKind::Sixel},
      // Inside a multiplexer no picture gets through to the terminal.
      {nullptr, {"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, PictureKind::Quadrants},
      {nullptr, {"TERM=screen-256color"}, PictureKind::Quadrants},
  };
  for (const Case& c : cases) {
    std::vector<char*> environment;
    std::vector<std::string> strings = c.Environment;
    for (std::string& s : strings) environment.push_back(s.data());
    environment.push_back(nullptr);
    PictureKind kind{};
    ASSERT_TRUE(ChoosePictureKind(c.Setting, environment.data(), false, kind));
    EXPECT_EQ(kind, c.Kind) << (c.Setting ? c.Setting : "(unset)");
  }
  PictureKind kind{};
  EXPECT_FALSE(ChoosePictureKind("ascii", nullptr, false, kind));
}

TEST(TerminalPicture, SymbolsShowTheRegistersAsTheyChange) {
  std::vector<uint8_t> pixels(VideoHardware::ShownPixels, 1);
  Rgb6 dac[256] = {};
  dac[1] = {63, 0, 0};
  char* environment[] = {nullptr};
  PictureRenderer picture(PictureKind::Half, ColourDepth::Direct, environment);
  picture.Layout(80, 25, 0, 0);
  CellScreen screen(ColourDepth::Direct);
  screen.Resize(80, 25);
  std::string image;

  auto colourAt = [&](int column, int row) {
    const TerminalCell& cell = screen.Next()[size_t(row) * 80 + size_t(column)];
    return cell.Char == U' ' ? cell.Bg : cell.Fg;
  };
  uint32_t colours[256];
  PackPalette(dac, colours);
  picture.Draw(pixels.data(), true, colours, screen, false, image);
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(colourAt(6, 0), 0xFF0000u);
  EXPECT_EQ(colourAt(72, 24), 0xFF0000u);
  EXPECT_EQ(colourAt(40, 12), 0xFF0000u);
  EXPECT_EQ(colourAt(5, 12), 0u) << "outside the picture's area";

  // Only a register changes, as in every frame of the show: the picture follows it.
  dac[1] = {0, 63, 0};
  PackPalette(dac, colours);
  picture.Draw(pixels.data(), false, colours, screen, false, image);
  EXPECT_EQ(colourAt(40, 12), 0x00FF00u);
  // The top half of the picture in one colour, the bottom in another: a half block per cell
  // on the row where they meet.
  dac[2] = {0, 0, 63};
  std::fill(pixels.begin() + 100 * 320 + 320 * 4, pixels.end(), 2);
  PackPalette(dac, colours);
  picture.Draw(pixels.data(), true, colours, screen, false, image);
  EXPECT_EQ(colourAt(40, 0), 0x00FF00u);
  EXPECT_EQ(colourAt(40, 24), 0x0000FFu);
}

TEST(TerminalPicture, OnlyCellsWhoseRegistersChangeAreWorkedOutAgain) {
  // Static of four greys whose registers rotate, as the show's twinkle does, on the left half
  // of the picture; one register that never changes on the right half.
  std::vector<uint8_t> pixels(VideoHardware::ShownPixels, 1);
  std::mt19937 random(1);
  for (size_t i = 0; i < pixels.size(); ++i)
    if (i % 320 < 160) pixels[i] = uint8_t(12 + random() % 4);
  const Rgb6 greys[4] = {{0, 0, 0}, {21, 21, 21}, {32, 32, 42}, {43, 43, 47}};
  for (SymbolSet set : {SymbolSet::Quadrants, SymbolSet::Sextants}) {
    SymbolCells symbols(set, ColourDepth::Direct);
    symbols.Layout(68, 25);
    uint32_t colours[256] = {};
    colours[1] = 0x336699;
    std::vector<TerminalCell> cells, first;
    auto frame = [&](int phase, bool pixelsChanged) {
      for (int k = 0; k < 4; ++k) colours[12 + k] = PackedColour(greys[(k + phase) % 4]);
      symbols.Draw(pixels.data(), pixelsChanged, colours, cells);
    };
    frame(0, true);
    if (set == SymbolSet::Quadrants) {
      EXPECT_EQ(symbols.CellsWorkedOut(), 68u * 25u) << "all of them at first";
    }
    EXPECT_EQ(cells[67], (TerminalCell{U' ', 0x336699, 0x336699}));
    first = cells;
    for (int phase = 1; phase < 4; ++phase) frame(phase, false);
    const uint64_t afterFourPhases = symbols.CellsWorkedOut();
    if (set == SymbolSet::Quadrants) {
      EXPECT_EQ(afterFourPhases, 68u * 25u + 3u * 34u * 25u) << "the static's half in each frame";
    } else {
      EXPECT_LE(afterFourPhases, 68u * 25u + 3u * 34u * 25u);
    }
    // Eight frames more, all of them seen before: chafa's cells come from what it did before
    // (but a few whose digests share their slots with too many others).
    for (int phase = 0; phase < 8; ++phase) frame(phase, false);
    if (set == SymbolSet::Sextants) {
      EXPECT_LT(symbols.CellsWorkedOut() - afterFourPhases, 8u * 34u * 25u / 100u);
    }
    frame(0, false);
    EXPECT_EQ(cells, first) << "phase 0 again, cell for cell";
    // The pixels written again: every cell is looked at again, and fitted again only where
    // what it shows is new.
    const uint64_t before = symbols.CellsWorkedOut();
    frame(0, true);
    EXPECT_EQ(cells, first) << "the same pixels";
    if (set == SymbolSet::Quadrants) {
      EXPECT_EQ(symbols.CellsWorkedOut(), before) << "their fits known already";
      for (size_t i = 0; i < pixels.size(); ++i)
        if (i % 320 < 160) pixels[i] = uint8_t(12 + random() % 4);
      frame(0, true);
      EXPECT_EQ(symbols.CellsWorkedOut() - before, 34u * 25u) << "the new static's half";
    }
  }
}

// A cell's 8x8 dots (0x00RRGGBB, row by row) as its quadrants' sums.
QuadrantSums SumsOf(const uint32_t* dots) {
  QuadrantSums sums{};
  for (int d = 0; d < 64; ++d) sums.Q[(d / 8 < 4 ? 0 : 2) + (d % 8 < 4 ? 0 : 1)] += ChannelFields(dots[d]);
  return sums;
}

// The squared RGB error of a cell's 8x8 dots shown as `cell`.
int64_t CellError(const TerminalCell& cell, const uint32_t* dots) {
  int64_t error = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool block = false;
      const uint32_t shown = BlockCovers(cell.Char, (x + 0.5) / 8, (y + 0.5) / 8, block) ? cell.Fg : cell.Bg;
      for (int shift : {0, 8, 16}) {
        const int64_t d = int64_t(dots[y * 8 + x] >> shift & 255) - int64_t(shown >> shift & 255);
        error += d * d;
      }
    }
  return error;
}

TEST(TerminalPicture, TheDirectFitIsNeverWorseThanChafas) {
  // Cells as the show has them (registers at 8x8 dots): one colour, halves, quadrants, a
  // diagonal, lettering, static, ramps; each under several sets of register colours.
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> patterns;
  auto pattern = [&](auto register_at) {
    std::vector<uint8_t> p(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) p[size_t(y * 8 + x)] = uint8_t(register_at(x, y));
    patterns.push_back(p);
  };
  pattern([](int, int) { return 0; });
  pattern([](int, int y) { return y < 4 ? 1 : 2; });
  pattern([](int x, int) { return x < 4 ? 1 : 2; });
  pattern([](int x, int y) { return x >= 4 && y >= 4 ? 3 : 1; });
  pattern([](int x, int y) { return (x < 4) == (y < 4) ? 1 : 2; });
  pattern([](int x, int y) { return x > y ? 1 : 2; });
  pattern([](int x, int y) { return (x == 2 || y == 5) ? 4 : 0; });
  pattern([](int x, int) { return x; });
  pattern([](int x, int y) { return (x + y) / 2; });
  for (int k = 0; k < 24; ++k) pattern([&](int, int) { return int(random() % (k < 12 ? 3 : 8)); });

  int better = 0, cases = 0;
  for (ColourDepth depth : {ColourDepth::Direct}) {
    for (SymbolSet set : {SymbolSet::Half, SymbolSet::Quadrants}) {
      ChafaStrip chafa(set, depth);
      for (int palette = 0; palette < 6; ++palette) {
        uint32_t colours[256] = {};
        for (int k = 0; k < 8; ++k)
          colours[k] = palette == 0 ? 0x111111u * uint32_t(k) : uint32_t(random() & 0xFFFFFF);
        for (size_t first = 0; first < patterns.size(); first += ChafaStrip::kCells) {
          const int count = int(std::min(patterns.size() - first, size_t(ChafaStrip::kCells)));
          std::vector<std::array<uint32_t, 64>> dots(static_cast<size_t>(count));
          for (int i = 0; i < count; ++i) {
            for (int d = 0; d < 64; ++d) dots[size_t(i)][size_t(d)] = colours[patterns[first + size_t(i)][size_t(d)]];
            chafa.Put(i, dots[size_t(i)].data());
          }
          TerminalCell byChafa[ChafaStrip::kCells];
          chafa.Fit(count, byChafa);
          for (int i = 0; i < count; ++i) {
            const TerminalCell direct = FitQuadrants(SumsOf(dots[size_t(i)].data()), set, depth);
            const int64_t mine = CellError(direct, dots[size_t(i)].data());
            const int64_t theirs = CellError(byChafa[i], dots[size_t(i)].data());
            EXPECT_LE(mine, theirs) << "pattern " << first + size_t(i) << ", palette " << palette;
            better += mine < theirs;
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_GT(better, cases / 10) << "a closer picture in a good share of the cells";
  // The plain cases come out as the symbols they are.
  uint32_t colours[256] = {};
  colours[1] = 0xFF0000;
  colours[2] = 0x0000FF;
  auto cell = [&](int colourOf) {  // `colourOf` holds each quadrant's register in four bits
    uint32_t dots[64];
    for (int d = 0; d < 64; ++d) dots[d] = colours[colourOf >> 4 * ((d / 8 < 4 ? 0 : 2) + (d % 8 < 4 ? 0 : 1)) & 15];
    return SumsOf(dots);
  };
  EXPECT_EQ(FitQuadrants(cell(0x2211), SymbolSet::Quadrants, ColourDepth::Direct),
            (TerminalCell{U'\u2580', 0xFF0000, 0x0000FF}));
  EXPECT_EQ(FitQuadrants(cell(0x2221), SymbolSet::Quadrants, ColourDepth::Direct),
            (TerminalCell{U'\u2598', 0xFF0000, 0x0000FF}));
  EXPECT_EQ(FitQuadrants(cell(0x2221), SymbolSet::Half, ColourDepth::Direct),
            (TerminalCell{U'\u2580', 0x800080, 0x0000FF}));
  EXPECT_EQ(FitQuadrants(cell(0x2222), SymbolSet::Quadrants, ColourDepth::Indexed256),
            (TerminalCell{U' ', 21, 21}));
}

}  // namespace

}  // namespace wxowl
