// The terminal's colours and cells: the colour depth and the nearest of 256, the bytes that
// bring a terminal's cells up to date, text cells and the final page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "display/colour.h"
#include "display/text_renderer.h"
#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/text_cells.h"
#include "vga/vga_adapter.h"

namespace wxowl {

namespace {

TEST(TerminalColour, DepthFromColortermAndTheNearestOf256) {
  // A terminal the database does not describe: COLORTERM alone.
  EXPECT_EQ(ChooseColourDepth("truecolor", {}), ColourDepth::Direct);
  EXPECT_EQ(ChooseColourDepth("24bit", {}), ColourDepth::Direct);
  EXPECT_EQ(ChooseColourDepth(nullptr, {}), ColourDepth::Indexed256);
  EXPECT_EQ(ChooseColourDepth("yes", {}), ColourDepth::Indexed256);

  struct Case {
    uint32_t Rgb;
    uint8_t Index;
  };
  const Case cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00FF00, 46},
      {0x5F87AF, 67},  {0x080808, 232}, {0x808080, 244}, {0xEEEEEE, 255},
      {0xAA0000, 124}, {0xFF5555, 203},  // the text mode's red and light red
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest256(c.Rgb), c.Index) << std::hex << c.Rgb;
  // Every palette colour is its own nearest.
  for (int k = 16; k < 256; ++k) EXPECT_EQ(Nearest256(Colour256(uint8_t(k))), k);
}

TEST(TerminalCells, SendsOnlyWhatChangedAndMovesTheCursorOnlyWhenItMust) {
  CellScreen screen(ColourDepth::Direct);
  screen.Resize(10, 3);
  for (TerminalCell& cell : screen.Next()) cell = {U'.', 0xAAAAAA, 0x000000};
  TerminalCursor hidden;
  std::string out;
  EXPECT_EQ(screen.Present(hidden, out), 30);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);

  out.clear();
  EXPECT_EQ(screen.Present(hidden, out), 0);
  EXPECT_EQ(out, "");

  screen.Next()[13] = {U'\u2591', 0xFF5555, 0x0000AA};
  out.clear();
  EXPECT_EQ(screen.Present(hidden, out), 1);
  EXPECT_EQ(out, "\x1b[2;4H\x1b[38;2;255;85;85;48;2;0;0;170m\u2591");

  // A visible underline cursor at column 5 of row 3, then a block; a cell write hides it meanwhile.
  TerminalCursor cursor{true, 4, 2, false};
  out.clear();
  screen.Present(cursor, out);
  EXPECT_EQ(out, "\x1b[3 q\x1b[3;5H\x1b[?25h");
  cursor.Block = true;
  screen.Next()[0].Char = U'x';
  out.clear();
  screen.Present(cursor, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[1H\x1b[38;2;170;170;170;48;2;0;0;0mx\x1b[1 q\x1b[3;5H\x1b[?25h");

  screen.Forget();
  out.clear();
  EXPECT_EQ(screen.Present(cursor, out), 30);
}

// What a terminal makes of the bytes: cursor moves (CUP, CUF, CR, LF), colours (SGR 0, 38 and
// 48 in both forms, the 16 colours, reverse video as the colours 0 and 1 swapped), characters
// in UTF-8; modes and cursor shapes are passed over.
class TinyTerminal {
 public:
  // `indexedAsRgb`: a colour of 256 is kept as its 0x00RRGGBB value (as a frugal screen in
  // 24-bit colour means it), not as its index.
  TinyTerminal(int columns, int rows, bool twoTones = false, bool indexedAsRgb = false)
      : columns_(columns), rows_(rows), twoTones_(twoTones), indexedAsRgb_(indexedAsRgb),
        cells_(size_t(columns * rows), kUnset) {}
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const char b = bytes[i];
      if (b == '\r') {
        column_ = 0, ++i;
      } else if (b == '\n') {
        row_ = std::min(row_ + 1, rows_ - 1), ++i;
      } else if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else {
        const uint8_t lead = uint8_t(b);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3 ? lead & 7 : extra == 2 ? lead & 15 : extra == 1 ? lead & 31 : lead;
        for (int k = 1; k <= extra; ++k) c = c << 6 | (uint8_t(bytes[i + size_t(k)]) & 0x3F);
        i += size_t(extra) + 1;
        ASSERT_LT(column_, columns_) << "no auto-wrap: nothing is written past the last column";
        cells_[size_t(row_ * columns_ + column_)] = {c, fg_, bg_};
        column_ = std::min(column_ + 1, columns_ - 1);
      }
    }
  }
  // The cell as it looks, in the normalised form with the foreground covering the fewer
  // quadrants or sextants, so that a symbol and its complement in swapped colours compare equal.
  TerminalCell Looks(int column, int row) const { return Canonical(cells_[size_t(row * columns_ + column)]); }
  static TerminalCell Canonical(TerminalCell cell) {
    cell = Normalised(cell);
    const int mask = QuadrantMask(cell.Char) >= 0 ? QuadrantMask(cell.Char) : SextantMask(cell.Char);
    const int full = QuadrantMask(cell.Char) >= 0 ? 15 : 63;
    const int covered = __builtin_popcount(unsigned(mask)), all = __builtin_popcount(unsigned(full));
    if (mask >= 0 && (covered * 2 > all || (covered * 2 == all && mask > full - mask)))
      cell = Normalised({Complement(cell.Char), cell.Bg, cell.Fg});
    return cell;
  }

 private:
  static constexpr TerminalCell kUnset{U'?', 0x123456, 0x654321};
  void Csi(const std::string& params, char final) {
    if (!params.empty() && (params[0] == '?' || params.back() == ' ')) return;
    std::vector<int> p;
    size_t start = 0;
    for (size_t k = 0; k <= params.size(); ++k)
      if (k == params.size() || params[k] == ';') {
        p.push_back(std::atoi(params.substr(start, k - start).c_str()));
        start = k + 1;
      }
    if (final == 'H') {
      row_ = std::max(1, p[0]) - 1;
      column_ = p.size() > 1 ? std::max(1, p[1]) - 1 : 0;
    } else if (final == 'C') {
      column_ = std::min(column_ + std::max(1, p[0]), columns_ - 1);
    } else if (final == 'm') {
      for (size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) fg_ = bg_ = 0xFFFFFFFF;
        // Two tones: the terminal's own colours, light on dark, or reversed.
        if (twoTones_ && (p[k] == 0 || p[k] == 7)) fg_ = p[k] == 0, bg_ = p[k] == 7;
        if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 90 && p[k] <= 97)) fg_ = uint32_t(p[k] % 10 + (p[k] >= 90 ? 8 : 0));
        if ((p[k] >= 40 && p[k] <= 47) || (p[k] >= 100 && p[k] <= 107))
          bg_ = uint32_t(p[k] % 10 + (p[k] >= 100 ? 8 : 0));
        if (p[k] != 38 && p[k] != 48) continue;
        uint32_t& pen = p[k] == 38 ? fg_ : bg_;
        if (p[k + 1] == 2) {
          pen = uint32_t(p[k + 2]) << 16 | uint32_t(p[k + 3]) << 8 | uint32_t(p[k + 4]);
          k += 4;
        } else {
          pen = indexedAsRgb_ ? Colour256(uint8_t(p[k + 2])) : uint32_t(p[k + 2]);
          k += 2;
        }
      }
    }
  }
  int columns_, rows_, column_ = 0, row_ = 0;
  bool twoTones_, indexedAsRgb_;
  uint32_t fg_ = 0xFFFFFFFF, bg_ = 0xFFFFFFFF;
  std::vector<TerminalCell> cells_;
};

TEST(TerminalCells, TheBytesOfEachFrameMakeTheScreenItMeans) {
  // Frames of a picture whose cells change in runs and alone, of block symbols in a few
  // colours (so that the pen and the complements come into play) and of text, at every depth.
  for (ColourDepth depth :
       {ColourDepth::Direct, ColourDepth::Indexed256, ColourDepth::Indexed16, ColourDepth::Monochrome}) {
    std::mt19937 random(3);
    const int columns = 23, rows = 7;
    CellScreen screen(depth);
    screen.Resize(columns, rows);
    TinyTerminal terminal(columns, rows, depth == ColourDepth::Monochrome);
    const uint32_t palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x102030, 0xFFFFFF, 0x555555};
    const char32_t symbols[] = {U' ', U'\u2588', U'\u2580', U'\u2584', U'\u258C', U'\u2590', U'\u2598', U'\u259F',
                                U'\u259A', U'\U0001FB00', U'\U0001FB3B', U'A', U'\u2591'};
    size_t bytes = 0;
    for (int frame = 0; frame < 40; ++frame) {
      const int changes = frame == 0 ? columns * rows : int(random() % 40);
      for (int k = 0; k < changes; ++k) {
        const size_t at = frame == 0 ? size_t(k) : size_t(random() % size_t(columns * rows));
        const int run = frame == 0 ? 1 : 1 + int(random() % 4);
        for (size_t i = at; i < at + size_t(run) && i < screen.Next().size(); ++i) {
          const uint32_t fg = palette[random() % 6], bg = palette[random() % 6];
          screen.Next()[i] = Normalised(
              {symbols[random() % 13], CellColour(depth, fg), CellColour(depth, bg)});
        }
      }
      std::string out;
      screen.Present(TerminalCursor{}, out);
      bytes += out.size();
      terminal.Feed(out);
      for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
          ASSERT_EQ(terminal.Looks(column, row),
                    TinyTerminal::Canonical(screen.Next()[size_t(row * columns + column)]))
              << "frame " << frame << ", cell " << column << "," << row;
    }
    // The frames after the first write only what changed, about 20 runs of 2.5 cells each.
    EXPECT_LT(bytes, size_t(columns * rows * 40 + 39 * 20 * 3 * 40)) << "bytes " << bytes;
  }
}

TEST(TerminalCells, AFrugalScreenLeavesUnseenChangesAndComesOutExactWhenStill) {
  const int columns = 4, rows = 1;
  CellScreen screen(ColourDepth::Direct);
  screen.SetFrugal(true);
  screen.Resize(columns, rows);
  TinyTerminal terminal(columns, rows, false, true);
  auto frame = [&](std::initializer_list<uint32_t> fgs) {
    size_t i = 0;
    for (const uint32_t fg : fgs) screen.Next()[i++] = {U'\u2580', fg, 0x123456};
    std::string out;
    screen.Present(TerminalCursor{}, out);
    terminal.Feed(out);
    return out;
  };
  auto shows = [&](int column) { return terminal.Looks(column, 0).Fg; };
  frame({0x808080, 0x102030, 0x102030, 0x3C1E5A});
  // Moving: a change the eye does not see is left, a grey near the fixed 256 takes its index,
  // a colour far from them its own 24-bit code.
  const std::string moved = frame({0x838383, 0x7A7A7A, 0x2040A0, 0x3C1E5A});
  EXPECT_EQ(shows(0), 0x808080u);
  EXPECT_EQ(shows(1), Colour256(243));
  EXPECT_NE(moved.find("38;5;243"), std::string::npos) << moved;
  EXPECT_EQ(shows(2), 0x2040A0u);
  EXPECT_NE(moved.find("38;2;32;64;160"), std::string::npos) << moved;
  EXPECT_EQ(moved.find("60;30;90"), std::string::npos) << "an unchanged cell is not sent";
  EXPECT_TRUE(screen.Owes());
  // Still: after kStillFrames looks every cell has its true colours, and nothing more is sent.
  for (int look = 0; look < CellScreen::kStillFrames; ++look) {
    EXPECT_TRUE(screen.Owes());
    frame({0x838383, 0x7A7A7A, 0x2040A0, 0x3C1E5A});
  }
  EXPECT_FALSE(screen.Owes());
  for (int column = 0; column < columns; ++column)
    EXPECT_EQ(terminal.Looks(column, 0), TinyTerminal::Canonical(screen.Next()[size_t(column)])) << column;
  EXPECT_EQ(frame({0x838383, 0x7A7A7A, 0x2040A0, 0x3C1E5A}), "");
  // A screen that is not frugal sends every change exact at once, in 24-bit codes only.
  CellScreen exact(ColourDepth::Direct);
  exact.Resize(1, 1);
  exact.Next()[0] = {U'\u2580', 0x808080, 0x123456};
  std::string out;
  exact.Present(TerminalCursor{}, out);
  EXPECT_NE(out.find("38;2;128;128;128"), std::string::npos) << out;
  EXPECT_FALSE(exact.Owes());
}

TEST(TerminalCells, TextCellsTakeTheLiveRegistersAndBlink) {
  Rgb6 dac[256];
  for (int k = 0; k < 64; ++k) dac[k] = StandardTextColour(uint8_t(k));
  uint32_t colours[16];
  PackTextColours(dac, colours);
  const TerminalCell red = TextCell('A', 0x04, colours, true, ColourDepth::Direct);
  EXPECT_EQ(red, (TerminalCell{U'A', 0xAA0000, 0x000000}));
  // The pulse rewrites register 4 and the letter shows it; light red is register 60.
  dac[4] = {43, 20, 20};
  dac[60] = {50, 10, 30};
  PackTextColours(dac, colours);
  EXPECT_EQ(TextCell('A', 0x04, colours, true, ColourDepth::Direct).Fg, PackedColour(dac[4]));
  EXPECT_EQ(TextCell('B', 0x0C, colours, true, ColourDepth::Direct).Fg, PackedColour(dac[60]));
  EXPECT_EQ(TextCell('B', 0x0C, colours, true, ColourDepth::Indexed256).Fg, Nearest256(PackedColour(dac[60])));
  // Bit 7 blinks the character; the background stays.
  const TerminalCell blinking = TextCell(0xDB, 0x9E, colours, false, ColourDepth::Direct);
  EXPECT_EQ(blinking, (TerminalCell{U' ', 0x0000AA, 0x0000AA}));
  EXPECT_EQ(TextCell(0xDB, 0x9E, colours, true, ColourDepth::Direct), (TerminalCell{U'\u2588', 0xFFFF55, 0xFFFF55}));
  EXPECT_EQ(TextCell(0, 0x07, colours, true, ColourDepth::Direct).Char, U' ');
}

TEST(TerminalCells, FinalPageKeepsTheRowsThatFitAndPlacesThePrompt) {
  std::vector<uint8_t> page(4000);
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = ' ';
    page[i + 1] = 0x07;
  }
  const std::string hello = "Hello", red = "red";
  for (size_t i = 0; i < hello.size(); ++i) page[i * 2] = uint8_t(hello[i]);
  for (size_t i = 0; i < red.size(); ++i) page[(6 + i) * 2] = uint8_t(red[i]), page[(6 + i) * 2 + 1] = 0x0C;
  for (int column = 0; column < 80; ++column) page[size_t(80 + column) * 2 + 1] = 0x1F;  // row 2 on blue
  Rgb6 dac[256];
  for (int k = 0; k < 64; ++k) dac[k] = StandardTextColour(uint8_t(k));
  uint32_t dac16[16];
  PackTextColours(dac, dac16);

  const std::string out = FinalPage(page.data(), dac16, ColourDepth::Indexed256, 80, 30, 1, 14);
  // Row 1 without its trailing blanks; the text mode's own grey on black is the terminal's own
  // colours (legible on a light background too), other colours on black keep their colour.
  const std::string lightRed = std::to_string(Nearest256(0xFF5555));
  EXPECT_NE(out.find("\x1b[1H\x1b[39;49mHello\x1b["), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[38;5;" + lightRed + ";49mred\x1b[0m\x1b[2H"), std::string::npos) << out;
  const std::string blue = std::to_string(Nearest256(0x0000AA));
  EXPECT_NE(out.find("\x1b[2H\x1b[38;5;" + blue + ";48;5;" + blue + "m" + std::string(80, ' ') + "\x1b[0m"),
            std::string::npos);
  for (const ColourDepth depth : {ColourDepth::Direct, ColourDepth::Indexed16})
    EXPECT_NE(FinalPage(page.data(), dac16, depth, 80, 25, 1, 14).find("\x1b[1H\x1b[39;49mHello\x1b["), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26H"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 7), "\x1b[14;1H");
  // A terminal of 20 rows keeps 20 of them, and the cursor on its last row.
  const std::string small = FinalPage(page.data(), dac16, ColourDepth::Indexed256, 60, 20, 1, 24);
  EXPECT_EQ(small.find("\x1b[21H"), std::string::npos);
  EXPECT_EQ(small.substr(small.size() - 7), "\x1b[20;1H");
}

}  // namespace

}  // namespace wxowl
