// The built-in assets: the picture's layout and colour indices, the colour tables, the credits
// table and the two glyph sets.
#include <gtest/gtest.h>

#include "tests/test_support.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vga/fonts.h"
#include "draw/draw.h"
#include "show/assets.h"

namespace wxowl {

namespace {

// ---------------------------------------------------------------------------------------------
// The picture

constexpr int kRows = 164;

// The colour index the picture gives the pixel (x, y), or -1 where the picture does not reach.
int Picture(int x, int y) {
  const int offset = y * 320 + x;
  return offset >= 1 && offset <= kShowPictureBytes ? ShowPicture[offset - 1] : -1;
}

bool IsLettering(int index) { return index >= 1 && index <= 8; }
bool InLeftPanel(int x) { return x <= 65; }
bool InRightPanel(int x) { return x >= 258; }
bool InFace(int x) { return x >= 66 && x <= 257; }

// The 41 pixels of columns 65..258 that the closing scenes paint over before the panels slide.
std::set<std::pair<int, int>> EdgePixels() {
  std::set<std::pair<int, int>> p;
  for (int y = 54; y <= 67; ++y) p.insert({65, y});
  p.insert({258, 42});
  for (int y = 83; y <= 86; ++y) p.insert({258, y});
  for (int y = 55; y <= 61; ++y) p.insert({66, y});
  for (int x = 256; x <= 257; ++x) p.insert({x, 82});
  for (int x = 254; x <= 257; ++x) p.insert({x, 83});
  for (int x = 253; x <= 257; ++x) p.insert({x, 84});
  for (int x = 255; x <= 257; ++x) p.insert({x, 85});
  p.insert({257, 86});
  return p;
}

// The committed asset files, found beside this test's own source file.
std::vector<uint8_t> ReadAsset(const std::string& name) {
  const std::string source = __FILE__;
  const std::string root = source.substr(0, source.rfind("/tests/"));
  std::ifstream in(root + "/assets/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShowPicture, EmbedsTheRawFileByteForByte) {
  const std::vector<uint8_t> file = ReadAsset("picture.raw");
  ASSERT_EQ(file.size(), size_t(kShowPictureBytes));
  for (int i = 0; i < kShowPictureBytes; ++i) ASSERT_EQ(file[i], ShowPicture[i]) << "byte " << i + 1;
}

TEST(ShowPicture, BytesLieAtTheirFrameBufferOffsets) {
  struct Case {
    int X, Y, Byte;  // Byte 0: the pixel is not part of the picture
  };
  for (const Case c : {Case{1, 0, 1}, Case{319, 0, 319}, Case{0, 1, 320}, Case{257, 163, 52417}, Case{0, 0, 0},
                       Case{258, 163, 0}, Case{319, 163, 0}}) {
    EXPECT_EQ(Picture(c.X, c.Y), c.Byte ? ShowPicture[c.Byte - 1] : -1) << c.X << "," << c.Y;
  }
}

TEST(ShowPicture, EachRegionHoldsOnlyItsOwnIndices) {
  const auto edge = EdgePixels();
  int covered = 0;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < 320; ++x) {
      const int p = Picture(x, y);
      if (p < 0) continue;
      ++covered;
      ASSERT_FALSE(p >= 9 && p <= 96) << x << "," << y << ": " << p;
      ASSERT_NE(p, 255) << x << "," << y;
      if (InFace(x)) {
        // The face holds no 0; lettering reaches into it only at the edge pixels.
        const bool face = p >= 97 && p <= 254;
        ASSERT_TRUE(face || (IsLettering(p) && edge.count({x, y}))) << x << "," << y << ": " << p;
      } else {
        ASSERT_LE(p, 8) << x << "," << y;
      }
    }
  EXPECT_EQ(covered, kShowPictureBytes);
}

TEST(ShowPicture, FaceUsesEveryGreyLevel) {
  std::vector<int> count(256);
  for (int y = 0; y < kRows; ++y)
    for (int x = 66; x <= 257; ++x) ++count[Picture(x, y)];
  for (int level = 97; level <= 254; ++level) EXPECT_GT(count[level], 0) << "level " << level;
}

struct Bounds {
  int Left = 320, Right = -1, Top = 200, Bottom = -1;
  std::set<int> Shades;
};

Bounds LetteringOf(bool (*panel)(int)) {
  Bounds b;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < 320; ++x)
      if (panel(x) && IsLettering(Picture(x, y))) {
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
        b.Shades.insert(Picture(x, y));
      }
  return b;
}

TEST(ShowPicture, EachWordFillsItsPanelToTheInnerEdge) {
  struct Case {
    const char* Word;
    bool (*Panel)(int);
    int Left, Right, Top, Bottom;  // the word's allowed box
    int InnerEdge, Slack;          // the word's column nearest the face lies this close to the edge
  };
  for (const Case c : {Case{"OWL'S", InLeftPanel, 4, 65, 2, 121, 65, 1},
                       Case{"HOLLOW", InRightPanel, 258, 319, 1, 151, 258, 0}}) {
    const Bounds b = LetteringOf(c.Panel);
    SCOPED_TRACE(c.Word);
    EXPECT_GE(b.Left, c.Left);
    EXPECT_LE(b.Right, c.Right);
    EXPECT_GE(b.Top, c.Top);
    EXPECT_LE(b.Bottom, c.Bottom);
    // Most of the panel's height, and up to the face.
    EXPECT_GE(b.Bottom - b.Top + 1, (c.Bottom - c.Top + 1) * 9 / 10);
    const int inner = c.Panel == InLeftPanel ? b.Right : b.Left;
    EXPECT_LE(std::abs(inner - c.InnerEdge), c.Slack);
    // Shaded with the whole ramp, not drawn flat.
    EXPECT_EQ(b.Shades, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST(ShowPicture, RowZeroOfBothPanelsHoldsNoLettering) {
  for (int x = 1; x < 320; ++x)
    if (!InFace(x)) {
      EXPECT_EQ(Picture(x, 0), 0) << x;
    }
}

TEST(ShowPicture, LetteringNearTheFaceOnlyWhereTheEdgePatchesCoverIt) {
  const auto edge = EdgePixels();
  ASSERT_EQ(edge.size(), 41u);
  for (int y = 0; y < kRows; ++y)
    for (int x = 65; x <= 258; ++x)
      if (IsLettering(Picture(x, y))) {
        EXPECT_TRUE(edge.count({x, y})) << x << "," << y;
      }
}

// ---------------------------------------------------------------------------------------------
// The colour tables. Every entry of them reaches the colour registers in the golden runs,
// whose traces pin each value; what is checked here is what the show's look needs of them.

std::array<int, 3> Channels(Rgb6 c) { return {c.R, c.G, c.B}; }

// Black and the lettering's eight greens, each brighter than the last, then the static's four
// greys and nothing else: its rotation and its twinkle move only greys across the picture.
TEST(ColourTables, TheStaticIsTheLetteringRampThenOnlyItsFourGreys) {
  EXPECT_EQ(InitialStaticPalette[1], (Rgb6{0, 0, 0}));
  for (int k = 2; k <= 9; ++k) {
    const Rgb6 c = InitialStaticPalette[k];
    EXPECT_TRUE(c.R == c.B && c.G > c.R) << "entry " << k << " is no green";
    EXPECT_GT(c.G, InitialStaticPalette[k - 1].G) << "entry " << k << " is no brighter than the one before";
  }
  EXPECT_EQ(InitialStaticPalette[9].G, 63) << "the lettering ends at full brightness";
  std::set<std::array<int, 3>> greys, seen;
  for (const Rgb6& g : GreyCycle) greys.insert(Channels(g));
  EXPECT_EQ(greys.size(), 4u);
  for (int k = 10; k <= 300; ++k) {
    EXPECT_TRUE(greys.count(Channels(InitialStaticPalette[k]))) << "entry " << k << " is none of the four greys";
    seen.insert(Channels(InitialStaticPalette[k]));
  }
  EXPECT_EQ(seen, greys);
}

// The glow's table is the static's up to entry 60, so that the lettering and the greys stay
// as they are when the glow takes over. From 61 a band of pure green rises by a step at most
// from entry to entry to its one full green at 147, then falls back to dark by 171; the last
// hundred entries are the static's greys again.
TEST(ColourTables, TheGlowIsTheStaticWithOneBandOfGreen) {
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(InitialGlowPalette[k], InitialStaticPalette[k]) << "entry " << k;
  EXPECT_EQ(InitialGlowPalette[61], (Rgb6{0, 1, 0}));
  for (int k = 62; k <= 171; ++k) {
    const Rgb6 c = InitialGlowPalette[k];
    EXPECT_TRUE(c.R == 0 && c.B == 0 && c.G > 0) << "entry " << k << " is no pure green";
    const int step = c.G - InitialGlowPalette[k - 1].G;
    if (k <= 147) {
      EXPECT_TRUE(step == 0 || step == 1) << "entry " << k << " rises by " << step;
    } else {
      EXPECT_LT(step, 0) << "entry " << k << " does not fall";
    }
  }
  EXPECT_LE(InitialGlowPalette[171].G, 3);
  for (int k = 1; k <= 300; ++k) EXPECT_EQ(InitialGlowPalette[k] == (Rgb6{0, 63, 0}), k == 147) << "entry " << k;
  std::set<std::array<int, 3>> greys;
  for (const Rgb6& g : GreyCycle) greys.insert(Channels(g));
  for (int k = 201; k <= 300; ++k)
    EXPECT_TRUE(greys.count(Channels(InitialGlowPalette[k]))) << "entry " << k << " is none of the four greys";
}

// The flash, uploaded over the static's first seventeen entries and back, shows the lettering
// and the greys of entries 10 and 11 in red as bright as they were, and blacks out the
// entries where the static twinkles.
TEST(ColourTables, TheFlashShowsTheLetteringInRedAndBlanksTheStatic) {
  EXPECT_EQ(FlashPalette[1], (Rgb6{0, 0, 0}));
  for (int k = 2; k <= 11; ++k) {
    const Rgb6 c = FlashPalette[k];
    EXPECT_EQ(c.R, InitialStaticPalette[k].G) << "entry " << k;
    EXPECT_TRUE(c.G * 3 < c.R && c.B * 3 < c.R) << "entry " << k << " is no red";
  }
  for (int k = 12; k <= 17; ++k) EXPECT_EQ(FlashPalette[k], (Rgb6{0, 0, 0})) << "entry " << k;
}

// ---------------------------------------------------------------------------------------------
// The credits table

TEST(CreditsTable, NamedRecords) {
  struct Case {
    int Number;
    char Character;
    int Column, Row;
  };
  for (const Case c : {Case{1, 'C', 1, 1}, Case{21, ']', 25, 1}, Case{22, 'V', 1, 2}, Case{49, ']', 33, 2},
                       Case{50, 'T', 1, 4}, Case{112, 'n', 72, 4}, Case{113, 't', 1, 5}, Case{169, 'f', 1, 6},
                       Case{224, '$', 1, 7}, Case{285, ')', 71, 7}}) {
    const CreditRecord& r = CreditsTable[c.Number - 1];
    EXPECT_EQ(r.Character, c.Character) << c.Number;
    EXPECT_EQ(r.Column, c.Column) << c.Number;
    EXPECT_EQ(r.Row, c.Row) << c.Number;
  }
}

TEST(CreditsTable, SpellsTheCreditsTextInReadingOrder) {
  const char* const* text = kCreditRows;
  const int perRow[7] = {21, 28, 0, 63, 56, 55, 62};
  std::string rebuilt[7];
  int count[7] = {};
  int previous = 0;
  for (const CreditRecord& r : CreditsTable) {
    ASSERT_GE(r.Row, 1);
    ASSERT_LE(r.Row, 7);
    ASSERT_GE(r.Column, 1);
    ASSERT_LE(r.Column, 72);  // and so never column 80
    ASSERT_GE(r.Character, 33);
    ASSERT_LE(r.Character, 126);
    // Strictly increasing cells: reading order, and no two records share a cell.
    const int cell = (r.Row - 1) * 80 + r.Column;
    ASSERT_GT(cell, previous);
    previous = cell;
    std::string& row = rebuilt[r.Row - 1];
    if (row.size() < r.Column) row.resize(r.Column, ' ');
    row[r.Column - 1] = char(r.Character);
    ++count[r.Row - 1];
  }
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(rebuilt[row], text[row]) << "row " << row + 1;
    EXPECT_EQ(count[row], perRow[row]) << "row " << row + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The glyph sets

TEST(Fonts, EmbedTheirFilesByteForByte) {
  struct Case {
    const char* Name;
    const uint8_t* Data;
    size_t Size;
  };
  for (const Case c : {Case{"rom-font-8x8.bin", RomFont8x8, sizeof RomFont8x8},
                       Case{"vga-font-8x16.bin", TextFont8x16, sizeof TextFont8x16}}) {
    const std::vector<uint8_t> file = ReadAsset(c.Name);
    ASSERT_EQ(file.size(), c.Size) << c.Name;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), c.Data)) << c.Name;
  }
  EXPECT_EQ(sizeof RomFont8x8, 1024u);
  EXPECT_EQ(sizeof TextFont8x16, 4096u);
}

std::vector<uint8_t> Glyph(const uint8_t* font, int height, int code) {
  return {font + code * height, font + (code + 1) * height};
}
bool Blank(const std::vector<uint8_t>& g) {
  return std::all_of(g.begin(), g.end(), [](uint8_t b) { return b == 0; });
}

TEST(Fonts, GlyphsStandInThePcOrder) {
  for (const auto& [font, height] : {std::pair{RomFont8x8, 8}, std::pair{TextFont8x16, 16}}) {
    SCOPED_TRACE(height);
    EXPECT_TRUE(Blank(Glyph(font, height, 0)));
    EXPECT_TRUE(Blank(Glyph(font, height, ' ')));
    // Code 1 is the smiling face and 127 the house, as on the PC, not control codes.
    EXPECT_FALSE(Blank(Glyph(font, height, 1)));
    EXPECT_FALSE(Blank(Glyph(font, height, 127)));
    // Every letter and digit has its own picture.
    std::set<std::vector<uint8_t>> seen;
    for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"; *c; ++c) {
      const auto g = Glyph(font, height, *c);
      EXPECT_FALSE(Blank(g)) << *c;
      EXPECT_TRUE(seen.insert(g).second) << *c;
    }
  }
  // Code page 437's box drawing in the 8x16 set: 179 a full-height vertical line, 196 a single
  // horizontal one, 219 the full block.
  const auto vertical = Glyph(TextFont8x16, 16, 179);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(vertical[r], vertical[0]) << r;
  EXPECT_NE(vertical[0], 0);
  const auto horizontal = Glyph(TextFont8x16, 16, 196);
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0), 15);
  const auto block = Glyph(TextFont8x16, 16, 219);
  EXPECT_EQ(std::count(block.begin(), block.end(), 0xFF), 16);
}

TEST(Fonts, RomCapitalASitsAboveTheBaselineRow) {
  const auto a = Glyph(RomFont8x8, 8, 'A');
  EXPECT_FALSE(Blank(a));
  EXPECT_NE(a[0] | a[1], 0);  // it reaches the top
  EXPECT_EQ(a[7], 0);          // the bottom row stays free for descenders
}

TEST(Fonts, CallDrawsExactlyTheRomGlyphsInItsCells) {
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::GraphicsMode);
  DrawString(*video, "Call.", 138, 175, 255);
  Bounds b;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool expected = false;
      if (x >= 138 && x <= 177 && y >= 176 && y <= 183) {
        const int i = (x - 138) / 8;
        expected = RomFont8x8["Call."[i] * 8 + (y - 176)] & (0x80 >> ((x - 138) % 8));
      }
      ASSERT_EQ(video->Frame(uint16_t(y * 320 + x)) == 255, expected) << x << "," << y;
      if (expected) {
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
      }
    }
  // The capital C of the PC's font touches the first column and the first row of its cell.
  EXPECT_EQ(b.Left, 138);
  EXPECT_EQ(b.Top, 176);
  EXPECT_LE(b.Right, 177);
  EXPECT_LE(b.Bottom, 183);
}

}  // namespace

}  // namespace wxowl
