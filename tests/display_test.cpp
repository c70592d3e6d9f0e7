// The display's VGA rules: the cursor's scan lines, the ninth dot of line-drawing characters
// and the blink timing, which every host shows the same way; the picture fitted and scaled to
// a window, and the snapshots that say which parts of it changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "display/colour.h"
#include "display/screen_fit.h"
#include "display/screen_snapshot.h"
#include "display/text_renderer.h"
#include "display/vga_timing.h"
#include "vga/vga_adapter.h"

namespace wxowl {

namespace {

TEST(TextCursor, ScanLinesOfAnEightLineCellScaleToTheSixteenLineCell) {
  struct Case {
    uint8_t Start, End;
    bool Shown;
    int First, Last;
  };
  const Case cases[] = {
      {6, 7, true, 13, 14},   // the BIOS underline
      {0, 7, true, 1, 14},    // a full block
      {7, 7, true, 15, 15},   // a single line: never empty
      {3, 9, true, 7, 14},    // an end beyond the cell stops at its last line
      {14, 0, false, 0, 0},   // the program's hidden cursor
      {5, 4, false, 0, 0},    // start below end
      {8, 9, false, 0, 0},    // start outside the cell
  };
  for (const Case& c : cases) {
    int first = 0, last = 0;
    SCOPED_TRACE(std::to_string(c.Start) + ".." + std::to_string(c.End));
    EXPECT_EQ(CursorDotRows(c.Start, c.End, first, last), c.Shown);
    if (!c.Shown) continue;
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(last, c.Last);
  }
}

TEST(TextCells, OnlyLineDrawingCharactersRepeatTheirEighthDotIntoTheNinth) {
  // One glyph with every dot of its eighth column set, under every code the test looks at.
  std::vector<uint8_t> font(4096, 0x01);
  std::vector<uint8_t> cells(VideoHardware::TextPageBytes, 0);
  const uint8_t codes[] = {0xBF, 0xC0, 0xDF, 0xE0};
  for (int i = 0; i < 4; ++i) {
    cells[size_t(i) * 2] = codes[i];
    cells[size_t(i) * 2 + 1] = 0x07;
  }
  Rgb6 dac[256] = {};
  dac[7] = {42, 42, 42};
  CursorState hidden;
  hidden.Start = 14;
  hidden.End = 0;
  std::vector<uint32_t> dots(size_t(kTextDotsAcross) * kTextDotsDown);
  RenderTextPage({cells.data(), dac, font.data(), hidden}, {}, dots.data());
  const bool expected[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_NE(dots[size_t(i * 9 + 7)], 0u);                 // the eighth dot is the glyph's
    EXPECT_EQ(dots[size_t(i * 9 + 8)] != 0u, expected[i]);  // the ninth only for C0h..DFh
  }
}

TEST(VgaTiming, FramesAndBlinkPhasesFollowTheVgaClock) {
  EXPECT_NEAR(kVgaFrameHz, 70.086, 0.001);
  struct Case {
    int64_t Ns;
    uint64_t Frame;
    bool CursorOn, AttributeOn;
  };
  const Case cases[] = {
      {0, 0, true, true},
      {-5, 0, true, true},
      {1'000'000'000, 70, true, true},                  // 70 frames: cursor phase 4, attribute phase 2
      {228'000'000, 15, true, true},                    // 15.98 frames: the last lit one
      {229'000'000, 16, false, true},                   // 16.05 frames: the cursor goes out
      {457'000'000, 32, true, false},                   // 32.03 frames: both change
      {10'000'000'000, 700, false, false},              // 700.86 frames: phases 43 and 21
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ns);
    EXPECT_EQ(VgaFrameAt(c.Ns), c.Frame);
    EXPECT_EQ(CursorBlinkOn(VgaFrameAt(c.Ns)), c.CursorOn);
    EXPECT_EQ(AttributeBlinkOn(VgaFrameAt(c.Ns)), c.AttributeOn);
  }
}

TEST(ScreenFit, BothModesFillA4To3BoxCentred) {
  struct Case {
    int WindowW, WindowH, SourceW;
    FitRect Expected;
  };
  const Case cases[] = {
      {640, 480, 320, {0, 0, 640, 480}},      // twice across, 2.4 times down
      {640, 480, 720, {0, 0, 640, 480}},      // text mode: smaller than the box, not snapped
      {1000, 750, 320, {20, 15, 960, 720}},   // snapped to three times across
      {1920, 1080, 320, {240, 0, 1440, 1080}},  // wide screen: black bars left and right
      {800, 1000, 320, {0, 200, 800, 600}},   // tall window: bars above and below
      {1500, 1125, 720, {30, 22, 1440, 1080}},  // text mode twice across
      {100, 75, 320, {0, 0, 100, 75}},        // too small for a whole number
  };
  for (const Case& c : cases) {
    const FitRect r = FitPicture(c.WindowW, c.WindowH, c.SourceW);
    EXPECT_EQ(r.X, c.Expected.X) << c.WindowW << "x" << c.WindowH << " " << c.SourceW;
    EXPECT_EQ(r.Y, c.Expected.Y) << c.WindowW << "x" << c.WindowH << " " << c.SourceW;
    EXPECT_EQ(r.W, c.Expected.W) << c.WindowW << "x" << c.WindowH << " " << c.SourceW;
    EXPECT_EQ(r.H, c.Expected.H) << c.WindowW << "x" << c.WindowH << " " << c.SourceW;
  }
  int w = 0, h = 0;
  OpeningWindowSize(1024, 768, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  OpeningWindowSize(1920, 1080, w, h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  OpeningWindowSize(300, 200, w, h);
  EXPECT_EQ(w, 320);
}

TEST(ScreenFit, ScalingRepeatsDotsWithoutBlendingAndBlacksTheBorders) {
  // A 720-dot text row of 80 cells whose ninth column is marked: at 640 across exactly the
  // ninth columns go, and every dot shown is a source dot.
  std::vector<uint32_t> text(720 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) text[size_t(y * 720 + x)] = x % 9 == 8 ? 0xFF0000u : uint32_t(x % 9 + 1);
  std::vector<uint32_t> out(800 * 480, 0x123456u);
  PictureScaler scaler;
  scaler.Layout(720, 400, 800, 480);
  scaler.Draw(text.data(), out.data(), 800);
  for (int x = 0; x < 80; ++x) EXPECT_EQ(out[size_t(240 * 800 + 80 + x)], uint32_t(x % 8 + 1)) << x;
  for (int x = 80; x < 720; ++x) ASSERT_NE(out[size_t(100 * 800 + x)], 0xFF0000u) << x;
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[size_t(479 * 800 + 79)], 0u);
  EXPECT_EQ(out[size_t(479 * 800 + 720)], 0u);

  // A part of the picture redraws exactly the window dots a whole draw gives it, and no others:
  // cells 10..12 of text row 5.
  std::vector<uint32_t> changed = text;
  for (int y = 80; y < 96; ++y)
    for (int x = 90; x < 117; ++x) changed[size_t(y * 720 + x)] = 0x00FF00u;
  std::vector<uint32_t> partial = out, whole(800 * 480);
  const FitRect drawn = scaler.DrawPart(changed.data(), {90, 80, 27, 16}, partial.data(), 800);
  scaler.Draw(changed.data(), whole.data(), 800);
  EXPECT_EQ(partial, whole);
  EXPECT_EQ(drawn.X, 80 + 80);
  EXPECT_EQ(drawn.W, 24);  // three cells of eight window dots
  EXPECT_EQ(drawn.Y, 96);
  EXPECT_EQ(drawn.H, 20);  // sixteen dot rows at 1.2 window rows each

  // Graphics mode at three times across: each dot is three window dots wide, exactly.
  std::vector<uint32_t> picture(320 * 200);
  for (int i = 0; i < 320 * 200; ++i) picture[size_t(i)] = uint32_t(i % 320) * 0x010101u;
  std::vector<uint32_t> big(960 * 720);
  scaler.Layout(320, 200, 960, 720);
  scaler.Draw(picture.data(), big.data(), 960);
  for (int x = 0; x < 960; ++x) ASSERT_EQ(big[size_t(360 * 960 + x)], picture[size_t(x / 3)]) << x;

  // Colour numbers with their colours scale to the window the dots they stand for give, at
  // two window dots a picture dot (stored four at a time) as at three, whole and in part.
  std::vector<uint8_t> numbers(320 * 200);
  std::vector<uint32_t> colours(256), dots(320 * 200);
  for (int k = 0; k < 256; ++k) colours[size_t(k)] = uint32_t(k) * 0x010203u;
  for (int i = 0; i < 320 * 200; ++i) {
    numbers[size_t(i)] = uint8_t(i * 7 + i / 320);
    dots[size_t(i)] = colours[numbers[size_t(i)]];
  }
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{960, 720}}) {
    std::vector<uint32_t> fromDots(size_t(w) * size_t(h)), fromNumbers(size_t(w) * size_t(h), 1u);
    scaler.Layout(320, 200, w, h);
    scaler.Draw(dots.data(), fromDots.data(), w);
    scaler.Draw({numbers.data(), colours.data()}, fromNumbers.data(), w);
    EXPECT_EQ(fromNumbers, fromDots) << w;
    std::vector<uint32_t> part(size_t(w) * size_t(h), 1u), expected = part;
    scaler.DrawPart({numbers.data(), colours.data()}, {4, 9, 17, 30}, part.data(), w);
    scaler.DrawPart(dots.data(), {4, 9, 17, 30}, expected.data(), w);
    EXPECT_EQ(part, expected) << w;
  }
}

// The parts of the picture a snapshot says it changed.
std::vector<std::vector<int>> ChangedParts(const ScreenSnapshot& snapshot) {
  std::vector<std::vector<int>> parts;
  for (const FitRect& r : snapshot.Changes()) parts.push_back({r.X, r.Y, r.W, r.H});
  return parts;
}

// At large sizes, whole and uneven: every window dot of the box shows the picture dot at its
// place (column x * 320 / width of the box, row likewise), the borders are black, and the
// picture scaled across only, each row repeated down the window rows that show it, is the
// same window.
TEST(ScreenFit, LargeWindowsShowEachDotByItsPlaceAlsoFromRowsScaledAcross) {
  constexpr int kW = 320, kH = 200;
  std::vector<uint32_t> picture(kW * kH);
  for (int i = 0; i < kW * kH; ++i) picture[size_t(i)] = (uint32_t(i) * 2654435761u) & 0xFFFFFF;
  for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{2240, 1680}, std::pair{3840, 2160},
                             std::pair{1440, 1080}, std::pair{2000, 1000}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    PictureScaler scaler;
    scaler.Layout(kW, kH, w, h);
    const FitRect box = scaler.Box();
    std::vector<uint32_t> out(size_t(w) * size_t(h), 1u);
    scaler.Draw(picture.data(), out.data(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= box.X && x < box.X + box.W && y >= box.Y && y < box.Y + box.H;
        const uint32_t expected =
            inside ? picture[size_t((y - box.Y) * kH / box.H * kW + (x - box.X) * kW / box.W)] : kBorderColour;
        ASSERT_EQ(out[size_t(y) * size_t(w) + size_t(x)], expected) << x << "," << y;
      }
    std::vector<uint32_t> rows(size_t(box.W) * kH), fromRows(out.size(), kBorderColour);
    scaler.DrawAcross(picture.data(), {0, 0, kW, kH}, rows.data(), box.W);
    for (int sy = 0; sy < kH; ++sy) {
      const FitRect r = scaler.Shown({0, sy, kW, 1});
      for (int y = r.Y; y < r.Y + r.H; ++y)
        std::copy_n(rows.begin() + sy * box.W, r.W, fromRows.begin() + y * w + r.X);
    }
    ASSERT_EQ(fromRows, out);
  }
}

TEST(ScreenSnapshot, RedrawsOnEveryChangeAndBlinksAtTheVgaRate) {
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::TextMode);
  ScreenSnapshot snapshot;
  EXPECT_TRUE(snapshot.Take(*video, 0));
  EXPECT_FALSE(snapshot.Take(*video, 1));
  // The underline cursor at (1,1) blinks every 16 VGA frames: 16 on, 16 off.
  const auto cursorLit = [&] { return snapshot.Image().Pixels[size_t(14 * kTextDotsAcross + 3)] != 0; };
  EXPECT_TRUE(cursorLit());
  EXPECT_FALSE(snapshot.Take(*video, 15));
  EXPECT_EQ(snapshot.NextBlinkFrame(15), 16u);
  EXPECT_TRUE(snapshot.Take(*video, 16));
  EXPECT_FALSE(cursorLit());
  EXPECT_EQ(ChangedParts(snapshot), (std::vector<std::vector<int>>{{0, 0, 9, 16}}));  // the cursor's cell alone
  EXPECT_TRUE(snapshot.Take(*video, 32));
  EXPECT_TRUE(cursorLit());

  // A character changed: its cell alone is drawn again.
  video->SetText((3 * 80 + 5) * 2, 'A');
  EXPECT_TRUE(snapshot.Take(*video, 33));
  EXPECT_EQ(ChangedParts(snapshot), (std::vector<std::vector<int>>{{45, 48, 9, 16}}));

  // A hidden cursor and no blinking character: the phases pass without a redraw.
  video->SetCursorShape(14, 0);
  EXPECT_TRUE(snapshot.Take(*video, 33));
  EXPECT_EQ(snapshot.NextBlinkFrame(33), UINT64_MAX);
  EXPECT_FALSE(snapshot.Take(*video, 48));
  EXPECT_FALSE(snapshot.Take(*video, 64));

  // Attribute bit 7 blinks every 32 frames: a full block at cell (41, 13), white on black.
  video->SetText((12 * 80 + 40) * 2, 0xDB);
  video->SetText((12 * 80 + 40) * 2 + 1, 0x8F);
  const auto blockLit = [&] { return snapshot.Image().Pixels[size_t((12 * 16 + 8) * kTextDotsAcross + 40 * 9 + 4)] != 0; };
  EXPECT_TRUE(snapshot.Take(*video, 64));
  EXPECT_TRUE(blockLit());
  EXPECT_EQ(snapshot.NextBlinkFrame(64), 96u);
  EXPECT_FALSE(snapshot.Take(*video, 80));  // the cursor's phase changes, but none is shown
  EXPECT_TRUE(snapshot.Take(*video, 96));
  EXPECT_FALSE(blockLit());

  // In the graphics mode one pixel alone is a change, and so is a colour register that some
  // pixel shows; only the blocks of 16x8 dots that show it are drawn again.
  video->SetVideoMode(VideoHardware::GraphicsMode);
  EXPECT_TRUE(snapshot.Take(*video, 100));
  EXPECT_EQ(ChangedParts(snapshot), (std::vector<std::vector<int>>{{0, 0, 320, 200}}));
  EXPECT_FALSE(snapshot.Take(*video, 101));
  video->SetDacEntry(200, {1, 2, 3});
  EXPECT_FALSE(snapshot.Take(*video, 102));  // no pixel shows register 200
  video->SetFrame(63999, 200);
  EXPECT_TRUE(snapshot.Take(*video, 103));
  EXPECT_EQ(snapshot.Image().Pixels[63999], PackedColour({1, 2, 3}));
  video->SetFrame(10 * 320 + 7, 200);
  video->SetFrame(11 * 320 + 7, 200);
  EXPECT_TRUE(snapshot.Take(*video, 104));
  video->SetDacEntry(200, {4, 5, 6});
  EXPECT_TRUE(snapshot.Take(*video, 105));
  EXPECT_EQ(ChangedParts(snapshot), (std::vector<std::vector<int>>{{0, 8, 16, 8}, {304, 192, 16, 8}}));
  EXPECT_EQ(snapshot.Image().Pixels[63999], PackedColour({4, 5, 6}));
  EXPECT_EQ(snapshot.Image().Pixels[11 * 320 + 7], PackedColour({4, 5, 6}));
  EXPECT_EQ(snapshot.NextBlinkFrame(105), UINT64_MAX);
  video->SetFrame(64000, 200);  // not shown
  EXPECT_FALSE(snapshot.Take(*video, 106));
}

}  // namespace

}  // namespace wxowl
