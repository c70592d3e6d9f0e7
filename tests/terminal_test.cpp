// The terminal front-end: its pieces (keys, colours, cells, pictures, the final page) on their
// own, and wx-owl itself played in a real terminal, a private tmux server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "display/colour.h"
#include "display/text_renderer.h"
#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/chafa_strip.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/quadrant_fit.h"
#include "hosts/terminal/symbol_cells.h"
#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_presenter.h"
#include "hosts/terminal/terminal_presenter.h"
#include "hosts/terminal/text_cells.h"
#include "vga/vga_adapter.h"
#include "show/assets.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

std::vector<TerminalKey> Decode(std::initializer_list<std::string_view> pieces) {
  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  for (std::string_view piece : pieces) decoder.Feed(piece, keys);
  decoder.Timeout(keys);
  return keys;
}

TerminalKey Key(uint8_t code) { return {code, 0, false}; }
TerminalKey Scan(uint8_t scan) { return {0, scan, false}; }

// ---------------------------------------------------------------------------------------------
// Keys

TEST(TerminalKeys, DecodesWhatTerminalsSendToThePcCodes) {
  struct Case {
    std::string Bytes;
    std::vector<TerminalKey> Keys;
  };
  const Case cases[] = {
      {"a", {Key('a')}},
      {"\r", {Key(13)}},
      {"\t", {Key(9)}},
      {"\x7f", {Key(8)}},
      {"\x08", {Key(8)}},
      {"\x1b", {Key(27)}},
      {"\x1b[A", {Scan(72)}},
      {"\x1b[B", {Scan(80)}},
      {"\x1b[C", {Scan(77)}},
      {"\x1b[D", {Scan(75)}},
      {"\x1bOA", {Scan(72)}},  // cursor keys in application mode
      {"\x1b[H", {Scan(71)}},
      {"\x1b[F", {Scan(79)}},
      {"\x1b[1~", {Scan(71)}},
      {"\x1b[4~", {Scan(79)}},
      {"\x1b[2~", {Scan(82)}},
      {"\x1b[3~", {Scan(83)}},
      {"\x1b[5~", {Scan(73)}},
      {"\x1b[6~", {Scan(81)}},
      {"\x1bOP", {Scan(59)}},
      {"\x1bOS", {Scan(62)}},
      {"\x1b[15~", {Scan(63)}},
      {"\x1b[17~", {Scan(64)}},
      {"\x1b[21~", {Scan(68)}},
      {"\x1b[23~", {Scan(133)}},  // F11 and F12 have scan codes of their own
      {"\x1b[24~", {Scan(134)}},
      {"\x1b[11~", {Scan(59)}},  // rxvt's F1
      {"\x1b[[A", {Scan(59)}},   // the Linux console's F1
      {"\x1b[[E", {Scan(63)}},
      {"\x1b[1;5A", {Scan(72)}},  // Ctrl-Up: the modifier is dropped
      {"\x1b[1;2P", {Scan(59)}},
      {"\x03", {{0, 0, true}}},
      {"\x1bx", {Key(27), Key('x')}},  // Alt-x
      {"\x1b\x1b", {Key(27), Key(27)}},
      {"\xc3\xa9", {Key(0x82)}},  // é is 82h in code page 437
      {"\xe2\x96\x91", {Key(0xB0)}},
      {"\xe2\x82\xac", {}},  // the euro sign is not in code page 437
      {"\x1b[?62;22c", {}},  // a device-attributes reply
      {"\x1b[<0;10;5M", {}},  // a mouse report
      {"\x1b_Gi=1;OK\x1b\\q", {Key('q')}},  // a kitty graphics reply, then a key
      {"\x1bP1$r0m\x1b\\z", {Key('z')}},
      {"\x1b]11;rgb:0000/0000/0000\x07w", {Key('w')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode({c.Bytes}), c.Keys) << "bytes: " << c.Bytes.substr(1);
}

TEST(TerminalKeys, SequencesSplitAcrossReadsAndTheLoneEsc) {
  EXPECT_EQ(Decode({"\x1b", "[", "2", "1~"}), std::vector<TerminalKey>{Scan(68)});
  EXPECT_EQ(Decode({"\xc3", "\xa9"}), std::vector<TerminalKey>{Key(0x82)});

  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.EscapePending());
  decoder.Timeout(keys);  // nothing followed it in time: the Esc key itself
  EXPECT_EQ(keys, std::vector<TerminalKey>{Key(27)});
  EXPECT_FALSE(decoder.EscapePending());
  keys.clear();
  decoder.Feed("k", keys);
  EXPECT_EQ(keys, std::vector<TerminalKey>{Key('k')});
}

// ---------------------------------------------------------------------------------------------
// Colours and cells

TEST(TerminalColour, DepthFromColortermAndTheNearestOf256) {
  EXPECT_EQ(ColourDepthFrom("truecolor"), ColourDepth::Direct);
  EXPECT_EQ(ColourDepthFrom("24bit"), ColourDepth::Direct);
  EXPECT_EQ(ColourDepthFrom(nullptr), ColourDepth::Indexed256);
  EXPECT_EQ(ColourDepthFrom("yes"), ColourDepth::Indexed256);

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
// 48 in both forms), characters in UTF-8; modes and cursor shapes are passed over.
class TinyTerminal {
 public:
  TinyTerminal(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns * rows), kUnset) {}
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
        if (p[k] != 38 && p[k] != 48) continue;
        uint32_t& pen = p[k] == 38 ? fg_ : bg_;
        if (p[k + 1] == 2) {
          pen = uint32_t(p[k + 2]) << 16 | uint32_t(p[k + 3]) << 8 | uint32_t(p[k + 4]);
          k += 4;
        } else {
          pen = uint32_t(p[k + 2]);
          k += 2;
        }
      }
    }
  }
  int columns_, rows_, column_ = 0, row_ = 0;
  uint32_t fg_ = 0xFFFFFFFF, bg_ = 0xFFFFFFFF;
  std::vector<TerminalCell> cells_;
};

TEST(TerminalCells, TheBytesOfEachFrameMakeTheScreenItMeans) {
  // Frames of a picture whose cells change in runs and alone, of block symbols in a few
  // colours (so that the pen and the complements come into play) and of text, at both depths.
  for (ColourDepth depth : {ColourDepth::Direct, ColourDepth::Indexed256}) {
    std::mt19937 random(3);
    const int columns = 23, rows = 7;
    CellScreen screen(depth);
    screen.Resize(columns, rows);
    TinyTerminal terminal(columns, rows);
    const uint32_t palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x102030, 0xFFFFFF};
    const char32_t symbols[] = {U' ', U'\u2588', U'\u2580', U'\u2584', U'\u258C', U'\u2590', U'\u2598', U'\u259F',
                                U'\u259A', U'\U0001FB00', U'\U0001FB3B', U'A', U'\u2591'};
    size_t bytes = 0;
    for (int frame = 0; frame < 40; ++frame) {
      const int changes = frame == 0 ? columns * rows : int(random() % 40);
      for (int k = 0; k < changes; ++k) {
        const size_t at = frame == 0 ? size_t(k) : size_t(random() % size_t(columns * rows));
        const int run = frame == 0 ? 1 : 1 + int(random() % 4);
        for (size_t i = at; i < at + size_t(run) && i < screen.Next().size(); ++i) {
          const uint32_t fg = palette[random() % 5], bg = palette[random() % 5];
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
  const std::string hello = "Hello";
  for (size_t i = 0; i < hello.size(); ++i) page[i * 2] = uint8_t(hello[i]);
  for (int column = 0; column < 80; ++column) page[size_t(80 + column) * 2 + 1] = 0x1F;  // row 2 on blue
  Rgb6 dac[256];
  for (int k = 0; k < 64; ++k) dac[k] = StandardTextColour(uint8_t(k));
  uint32_t dac16[16];
  PackTextColours(dac, dac16);

  const std::string out = FinalPage(page.data(), dac16, ColourDepth::Indexed256, 80, 30, 1, 14);
  // Row 1 without its trailing blanks, black as the terminal's own background; row 2 whole.
  EXPECT_NE(out.find("\x1b[1H\x1b[38;5;248;49mHello\x1b[0m\x1b[2H"), std::string::npos) << out;
  const std::string blue = std::to_string(Nearest256(0x0000AA));
  EXPECT_NE(out.find("\x1b[2H\x1b[38;5;" + blue + ";48;5;" + blue + "m" + std::string(80, ' ') + "\x1b[0m"),
            std::string::npos);
  EXPECT_EQ(out.find("\x1b[26H"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 7), "\x1b[14;1H");
  // A terminal of 20 rows keeps 20 of them, and the cursor on its last row.
  const std::string small = FinalPage(page.data(), dac16, ColourDepth::Indexed256, 60, 20, 1, 24);
  EXPECT_EQ(small.find("\x1b[21H"), std::string::npos);
  EXPECT_EQ(small.substr(small.size() - 7), "\x1b[20;1H");
}

// ---------------------------------------------------------------------------------------------
// Pictures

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
    ASSERT_TRUE(ChoosePictureKind(c.Setting, environment.data(), kind));
    EXPECT_EQ(kind, c.Kind) << (c.Setting ? c.Setting : "(unset)");
  }
  PictureKind kind{};
  EXPECT_FALSE(ChoosePictureKind("ascii", nullptr, kind));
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

// A terminal made smaller while text mode shows and then made whole again: the note at the
// end names the size that cut the text screen, not the size at the end.
TEST(TerminalPresenter, RemembersTheSizeThatCutTheTextScreen) {
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::TextMode);
  const int null = ::open("/dev/null", O_WRONLY);
  TerminalPresenter presenter(null, VgaView(*video), {80, 25}, PresenterOptions{});
  presenter.TakeScreen();
  presenter.Start();
  const auto showFor = [&](TerminalSize size) {
    presenter.Resize(size);
    std::this_thread::sleep_for(100ms);  // several frames at 70 a second
  };
  showFor({80, 25});
  EXPECT_FALSE(presenter.TextCut());
  showFor({60, 20});
  showFor({70, 24});
  showFor({80, 25});
  presenter.Stop();
  ::close(null);
  ASSERT_TRUE(presenter.TextCut());
  EXPECT_EQ(presenter.TextCut()->Columns, 60);
  EXPECT_EQ(presenter.TextCut()->Rows, 20);
}

// ---------------------------------------------------------------------------------------------
// The presenter's thread against the program's (run under ThreadSanitizer too)

TEST(TerminalPresenterThreads, FramesFollowTheAdapterWhileTheMainThreadPausesAndResizes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string written;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) written.append(buffer, size_t(n));
  });
  auto video = std::make_unique<VgaAdapter>();
  char* environment[] = {nullptr};
  PresenterOptions options;
  options.Depth = ColourDepth::Direct;
  options.Environment = environment;
  {
    TerminalPresenter presenter(fds[1], VgaView(*video), {80, 25, 0, 0}, options);
    video->SetWake([&presenter] { presenter.Changed(); });
    presenter.Start();
    presenter.Stream("C:\\>");
    std::atomic<bool> done{false};
    // The program's side: graphics, a picture, colours changing as fast as it likes, then text.
    std::thread program([&] {
      video->SetVideoMode(VideoHardware::GraphicsMode);
      presenter.TakeScreen();
      for (uint16_t i = 0; i < 64000; i += 7) video->SetFrame(i, uint8_t(i % 5));
      for (int step = 0; !done.load(); ++step) {
        video->SetDacEntry(uint8_t(step % 5), {uint8_t(step % 64), 10, 20});
        video->Settle();
        std::this_thread::sleep_for(1ms);
      }
      video->SetVideoMode(VideoHardware::TextMode);
      for (uint16_t i = 0; i < 4000; i += 2) video->SetText(i, 'x');
      video->Settle();
    });
    std::this_thread::sleep_for(100ms);
    presenter.Resize({100, 30, 8, 16});
    std::this_thread::sleep_for(50ms);
    presenter.Pause();
    std::this_thread::sleep_for(20ms);
    presenter.Resume();
    std::this_thread::sleep_for(100ms);
    done.store(true);
    program.join();
    std::this_thread::sleep_for(50ms);
    presenter.Stop();
    presenter.Finish(false);
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  const size_t full = written.find("\x1b[?1049h");
  ASSERT_NE(full, std::string::npos);
  EXPECT_LT(written.find("C:\\>"), full) << "the console text before the screen is taken";
  const size_t resumed = written.find("\x1b[?1049h", written.find("\x1b[?1049l"));
  ASSERT_NE(resumed, std::string::npos) << "the full screen again after the pause";
  EXPECT_NE(written.find("\x1b[?2026l", resumed), std::string::npos) << "frames after the pause";
  EXPECT_NE(written.find("xxxxxxxx"), std::string::npos) << "the text page at the end";
}

// ---------------------------------------------------------------------------------------------
// wx-owl in a real terminal

// A private tmux server with one 80x25 pane running a plain shell.
class TmuxPane {
 public:
  explicit TmuxPane(const TempDir& dir) : dir_(dir) {
    static int count = 0;
    socket_ = "wxowl-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::ofstream(dir_.File("tmux.conf")) << "set -g status off\nset -g history-limit 2000\n";
    Tmux("-f " + dir_.File("tmux.conf") + " new-session -d -x 80 -y 25 \"env PS1='$ ' LANG=C.UTF-8 bash --norc --noprofile\"");
    // Typing starts once the shell has shown its prompt.
    for (int i = 0; i < 250 && Rows()[0] != "$"; ++i) std::this_thread::sleep_for(20ms);
  }
  ~TmuxPane() { Tmux("kill-server"); }

  // Types a line into the shell.
  void Type(const std::string& line) { Tmux("send-keys -l '" + line + "' \\; send-keys Enter"); }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  std::vector<std::string> Rows() {
    const std::string path = dir_.File("pane.txt");
    Tmux("capture-pane -p > " + path);
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }

 private:
  void Tmux(const std::string& args) {
    const std::string command = "tmux -u -L " + socket_ + " " + args + " 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  const TempDir& dir_;
  std::string socket_;
};

// One run of wx-owl in the pane, with the terminal's modes before and after and its status.
class TerminalRun {
 public:
  TerminalRun(TmuxPane& pane, const TempDir& dir, const std::string& prefix, const std::string& args)
      : pane_(pane), dir_(dir) {
    const char* binary = std::getenv("WXOWL_BINARY_DIR");
    std::ofstream(dir_.File("run.sh")) << "echo $$ > " << dir_.File("shell.pid") << "\n"
                                       << "stty -g > " << dir_.File("before") << "\n"
                                       << prefix << " WXOWL_FRONTEND=terminal " << binary << "/wx-owl " << args
                                       << " 2> " << dir_.File("stderr") << "\n"
                                       << "echo $? > " << dir_.File("status") << "\n"
                                       << "stty -g > " << dir_.File("after") << "\n";
    pane_.Type("bash " + dir_.File("run.sh"));
    start_ = std::chrono::steady_clock::now();
  }

  void WaitUntil(std::chrono::milliseconds sinceStart) {
    std::this_thread::sleep_until(start_ + sinceStart);
  }
  // The exit status once the run has ended, or -1 when it has not within `limit` of its start.
  int Status(std::chrono::seconds limit) {
    while (std::chrono::steady_clock::now() < start_ + limit) {
      if (FileExists(dir_.File("after"))) {
        std::this_thread::sleep_for(300ms);  // the shell's prompt
        return std::atoi(ReadFile(dir_.File("status")).c_str());
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool ModesKept() const { return ReadFile(dir_.File("before")) == ReadFile(dir_.File("after")); }
  // The process id of wx-owl, the shell's one child.
  int Pid() const {
    const std::string shell = ReadFile(dir_.File("shell.pid"));
    const int pid = std::atoi(shell.c_str());
    const std::string children =
        ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    return std::atoi(children.c_str());
  }

 private:
  TmuxPane& pane_;
  const TempDir& dir_;
  std::chrono::steady_clock::time_point start_;
};

bool Skip() { return !std::getenv("WXOWL_BINARY_DIR") || std::system("tmux -V >/dev/null 2>&1") != 0; }

std::string CreditsRow(int row) {
  std::string text(80, ' ');
  for (const CreditRecord& r : CreditsTable)
    if (r.Row == row) text[r.Column - 1] = char(r.Character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TerminalShow, AKeyDuringTheGlowPlaysItToTheEndAndThePageStays) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  TempDir dir;
  TmuxPane pane(dir);
  // Without a sound device the show says so in one line before it takes the screen.
  TerminalRun run(pane, dir, "SDL_AUDIODRIVER=wxowl-none", "");
  // The static stretch lasts 7.5 s; the glow waits for this key.
  run.WaitUntil(10s);
  pane.Keys("Space");
  ASSERT_EQ(run.Status(60s), 0) << ReadFile(dir.File("stderr"));
  EXPECT_TRUE(run.ModesKept());
  const std::string note = ReadFile(dir.File("stderr"));
  EXPECT_EQ(note.rfind("wx-owl: no sound (", 0), 0u) << note;
  EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;

  const std::vector<std::string> rows = pane.Rows();
  for (int row = 1; row <= 7; ++row) {
    // The last sweep may leave a credits cell blank (about one show in sixteen).
    const std::string expected = CreditsRow(row);
    ASSERT_LE(rows[row - 1].size(), expected.size()) << "row " << row;
    int blanks = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const char shown = i < rows[row - 1].size() ? rows[row - 1][i] : ' ';
      if (shown != expected[i]) {
        EXPECT_EQ(shown, ' ') << "row " << row << " column " << i + 1;
        ++blanks;
      }
    }
    EXPECT_LE(blanks, 2) << "row " << row;
  }
  EXPECT_EQ(rows[7], "");
  EXPECT_EQ(rows[8], "Hey Lamplight, this ending was much more krad than LL-KRAMP's :)");
  EXPECT_EQ(rows[9], "No other greets this time... I greeted enough people in wx-qrn.exe to");
  EXPECT_EQ(rows[10], "last until 1998 :)");
  EXPECT_EQ(rows[11], "");
  EXPECT_EQ(rows[12], "Type WX-OWL /? to check out an elite utility i wrote.");
  EXPECT_EQ(rows[13], "$");
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
}

struct Interruption {
  const char* Name;
  int Status;
  double MaxSeconds;  // from the start of the run
  bool EchoesBreak;
};

void PrintTo(const Interruption& how, std::ostream* out) { *out << how.Name; }

class TerminalInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(TerminalInterrupted, EndsAndGivesTheTerminalBack) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  const Interruption& how = GetParam();
  TempDir dir;
  TmuxPane pane(dir);
  // Silence chosen by the user needs no word about sound, even where no device is there.
  TerminalRun run(pane, dir, "WXOWL_SOUND=off SDL_AUDIODRIVER=wxowl-none", "");
  run.WaitUntil(3s);  // in the middle of the static stretch
  const std::string name = how.Name;
  if (name == "CtrlC") {
    pane.Keys("C-c");
  } else if (name == "DoubleCtrlC") {
    pane.Keys("C-c");
    pane.Keys("C-c");
  } else {
    ASSERT_GT(run.Pid(), 0);
    ::kill(run.Pid(), SIGTERM);
  }
  EXPECT_EQ(run.Status(30s), how.Status) << ReadFile(dir.File("stderr"));
  EXPECT_LT(run.Seconds(), how.MaxSeconds);
  EXPECT_TRUE(run.ModesKept());
  // Back on the shell's own screen, below the command, the prompt on a line of its own.
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0].substr(0, 7), "$ bash ");
  EXPECT_EQ(rows[1], how.EchoesBreak ? "^C" : "$");
  EXPECT_EQ(ReadFile(dir.File("stderr")), "");
}

// A single Ctrl-C acts at the program's next key poll, when the static stretch is over
// (about 7.5 s in); a second one, or SIGTERM, ends the run at once.
INSTANTIATE_TEST_SUITE_P(Ends, TerminalInterrupted,
                         testing::Values(Interruption{"CtrlC", 255, 10.0, true},
                                         Interruption{"DoubleCtrlC", 255, 5.0, true},
                                         Interruption{"Sigterm", 128 + SIGTERM, 5.0, false}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(TerminalUtility, LeavesItsScreenInTheTerminalAndNoScratchFile) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  TempDir dir, drive;
  // The same utility through the capture host says what its screen must be.
  CaptureOptions options;
  options.DriveC = drive.Path();
  options.ProgramArgs = {"/?"};
  options.ScreenPath = dir.File("screen.json");
  const CaptureRun reference = Capture(options);
  ASSERT_EQ(reference.Result.Status, 0);

  TmuxPane pane(dir);
  TerminalRun run(pane, dir, "WXOWL_DRIVE_C=" + drive.Path(), "/?");
  ASSERT_EQ(run.Status(60s), 0) << ReadFile(dir.File("stderr"));
  EXPECT_TRUE(run.ModesKept());
  const std::vector<std::string> rows = pane.Rows();
  for (int row = 1; row <= 23; ++row) {
    std::string expected = ScreenRow(reference.Screen, "text", row);
    expected = expected.substr(0, expected.find_last_not_of(' ') + 1);
    if (row == 2) {  // the megabytes in use may have moved between the two runs
      EXPECT_EQ(rows[1].substr(0, 9), "Drive C: ");
      EXPECT_EQ(rows[1].substr(rows[1].size() - 19), " megabytes of files");
    } else {
      EXPECT_EQ(rows[row - 1], expected) << "row " << row;
    }
  }
  EXPECT_EQ(rows[23], "$");
  EXPECT_FALSE(FileExists(drive.File("$$$$$$$$.$$$")));
}

// ---------------------------------------------------------------------------------------------
// wx-owl on a pseudo-terminal of the test's own, which reads what wx-owl writes only when the
// test says so: a terminal that has stopped reading.

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    name_ = ::ptsname(master_);
    slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
    const winsize size{25, 80, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::tcgetattr(slave_, &start_);
  }
  ~Pty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Drain();
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(slave_);
    ::close(master_);
  }
  bool Ready() const { return slave_ >= 0; }

  // Fills what the terminal holds unread, so that the next write to it blocks.
  void Fill() {
    const int fd = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    const std::string filler(4096, '.');
    while (::write(fd, filler.data(), filler.size()) > 0) {
    }
    ::close(fd);
  }

  // wx-owl with the terminal as its standard output, and as its input unless `input` is false.
  // `ignored`: a signal ignored from the start, as nohup ignores SIGHUP.
  void Start(const std::string& args, const std::string& drive, bool input, const std::string& errors = "/dev/null",
             int ignored = 0) {
    pid_ = fork();
    if (pid_ == 0) {
      // As a shell starts a command in the foreground: no signal ignored or blocked.
      for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::dup2(input ? slave_ : ::open("/dev/null", O_RDONLY), 0);
      ::dup2(slave_, 1);
      ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
      ::setenv("WXOWL_FRONTEND", "terminal", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("WXOWL_DRIVE_C", drive.c_str(), 1);
      const std::string binary = std::string(std::getenv("WXOWL_BINARY_DIR")) + "/wx-owl";
      ::execl(binary.c_str(), "wx-owl", args.empty() ? nullptr : args.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Only while wx-owl has not been waited for: kill(-1, ...) would signal every process.
  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // The names of wx-owl's threads that do not block `sig`.
  std::vector<std::string> ThreadsTaking(int sig) const {
    std::vector<std::string> taking;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
      const std::string status = ReadFile(task.path() / "status");
      const size_t blocked = status.find("SigBlk:\t");
      if (blocked == std::string::npos || std::stoull(status.substr(blocked + 8, 16), nullptr, 16) & (1ull << (sig - 1)))
        continue;
      std::string name = ReadFile(task.path() / "comm");
      name.erase(name.find_last_not_of('\n') + 1);
      taking.push_back(task.path().filename().string() + " " + name);
    }
    return taking;
  }
  // Waits (up to 5 s) until wx-owl holds SIGINT for its own answer, as it does from its start,
  // and runs its program thread (the main thread, the signals' and the program's at least).
  void WaitUntilRunning() {
    for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms)) {
      const std::string status = ReadFile("/proc/" + std::to_string(pid_) + "/status");
      const size_t blocked = status.find("SigBlk:\t"), threads = status.find("Threads:\t");
      if (blocked == std::string::npos || threads == std::string::npos) continue;
      if (std::stoull(status.substr(blocked + 8, 16), nullptr, 16) & (1ull << (SIGINT - 1)) &&
          std::stoi(status.substr(threads + 9)) >= 3)
        return;
    }
  }

  // The shell's $? once wx-owl has ended within `limit` (reading all it writes meanwhile if
  // `reading`), else -1.
  int Status(std::chrono::milliseconds limit, bool reading) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (reading) Drain();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }

  // The signal that stopped wx-owl within `limit` (reading all it writes meanwhile), else 0.
  int StopSignal(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      Drain();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return WSTOPSIG(status);
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return 0;
  }

  // Everything written since the last call.
  std::string Drain() {
    char bytes[65536];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n <= 0) break;
      output_.append(bytes, size_t(n));
    }
    return output_;
  }

  // Whether the terminal's modes are those it had before wx-owl.
  bool ModesKept() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_iflag == start_.c_iflag && now.c_oflag == start_.c_oflag && now.c_lflag == start_.c_lflag &&
           now.c_cflag == start_.c_cflag && std::equal(now.c_cc, now.c_cc + NCCS, start_.c_cc);
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
  termios start_{};
  pid_t pid_ = -1;
  std::string output_;
};

// Whatever the signal, and though the terminal reads nothing (the presenter is blocked in a
// write), the end is at once: the terminal gets its modes, its screen and its cursor back,
// and the status is 128 plus the signal's number.
TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackAtOnce) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPIPE, SIGRTMIN}) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(sig) + " " + (sig < SIGRTMIN ? strsignal(sig) : "RTMIN"));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true);
    pty.WaitUntilRunning();
    // The static stretch, shown to a terminal that has stopped reading.
    std::this_thread::sleep_for(1500ms);
    pty.Signal(sig);
    EXPECT_EQ(pty.Status(2000ms, false), 128 + sig);
    EXPECT_TRUE(pty.ModesKept());
    const std::string out = pty.Drain();
    ASSERT_NE(out.rfind("\x1b[?1049h"), std::string::npos) << "the show never took the screen";
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << "left on the alternate screen";
    EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?25l")) << "the cursor left hidden";
  }
}

// A signal ignored from the start stays ignored (nohup wx-owl &: the terminal may close).
TEST(TerminalSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true, "/dev/null", sig);
    pty.WaitUntilRunning();
    pty.Signal(sig);
    ASSERT_EQ(pty.Status(500ms, true), -1) << "ended by an ignored signal";
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Status(2000ms, true), 128 + SIGTERM);
    EXPECT_TRUE(pty.ModesKept());
  }
}

// A stop from outside (SIGTSTP) gives the shell its terminal back before the process stops,
// whichever of its threads the signal comes to, and SIGCONT takes the screen again. Every
// thread leaves the stop to the main thread; one that did not would stop the process at
// once, on the show's screen with its cursor hidden, whenever the signal came to it.
TEST(TerminalSignals, AStopGivesTheTerminalBackUntilTheShowGoesOn) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true);
    pty.WaitUntilRunning();
    std::this_thread::sleep_for(500ms);
    pty.Drain();
    for (const int sig : {SIGTSTP, SIGWINCH})
      EXPECT_EQ(pty.ThreadsTaking(sig), std::vector<std::string>{}) << "signal " << sig;
    pty.Signal(SIGTSTP);
    EXPECT_EQ(pty.StopSignal(2000ms), SIGSTOP) << "stopped without giving the terminal back";
    EXPECT_TRUE(pty.ModesKept());
    const std::string stopped = pty.Drain();
    EXPECT_GT(stopped.rfind("\x1b[?1049l"), stopped.rfind("\x1b[?1049h")) << "stopped on the alternate screen";
    EXPECT_GT(stopped.rfind("\x1b[?25h"), stopped.rfind("\x1b[?25l")) << "stopped with the cursor hidden";
    pty.Signal(SIGCONT);
    std::this_thread::sleep_for(300ms);
    const std::string resumed = pty.Drain().substr(stopped.size());
    EXPECT_NE(resumed.find("\x1b[?1049h"), std::string::npos) << "the show did not take the screen again";
    EXPECT_FALSE(pty.ModesKept()) << "the show goes on without its own modes";
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Status(2000ms, true), 128 + SIGTERM);
    EXPECT_TRUE(pty.ModesKept());
  }
}

// In the plain console (standard input no terminal, output a terminal) Ctrl-C is Ctrl-Break,
// as everywhere: "^C" at the next console output and status 255. The terminal holds its
// output back until the signal has come, so that the utility cannot finish first.
TEST(PlainConsole, CtrlCIsCtrlBreak) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  Pty pty;
  ASSERT_TRUE(pty.Ready());
  pty.Fill();
  pty.Start("/?", drive.Path(), false);
  pty.WaitUntilRunning();
  pty.Signal(SIGINT);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(pty.Status(5000ms, true), 255);
  const std::string out = pty.Drain();
  EXPECT_NE(out.find("^C"), std::string::npos) << out.substr(out.find_first_not_of('.'));
  EXPECT_EQ(out.find("over and over."), std::string::npos);
}

// Output on a terminal but input from elsewhere: the show, which needs keys, says so.
TEST(PlainConsole, WithoutATerminalForKeysTheShowSaysWhy) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  Pty pty;
  ASSERT_TRUE(pty.Ready());
  pty.Start("", drive.Path(), false, drive.File("stderr"));
  EXPECT_EQ(pty.Status(5000ms, true), 1);
  EXPECT_EQ(ReadFile(drive.File("stderr")),
            "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): standard input is no "
            "terminal, and the show needs one for its keys; use wx-owl-capture to record the show headless\n");
}

}  // namespace

}  // namespace wxowl
