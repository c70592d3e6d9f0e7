// The display's VGA rules: the cursor's scan lines, the ninth dot of line-drawing characters
// and the blink timing, which every host shows the same way.
#include <gtest/gtest.h>

#include <vector>

#include "display/text_renderer.h"
#include "display/vga_timing.h"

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

}  // namespace

}  // namespace wxowl
