/*
 * Checks the VGA model behind the drawing code: frame memory, colour registers, text cells, the
 * cursor and the wake-up of a sleeping presenter. Tests on the fixture write through VgaAdapter or
 * the drawing helpers, then read back with Frame, Text and VgaView, or as a whole picture through
 * CaptureScreen. Each starts on a new adapter in graphics mode, so those about text switch mode
 * first. The settle test makes its own adapter for each case and plays both writer and presenter
 * on one thread, so the order of its calls is the scenario.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include "vga/fonts.h"
#include "draw/draw.h"
#include "display/colour.h"
#include "display/screen_image.h"
#include "display/text_renderer.h"
#include "vga/vga_view.h"

namespace wxowl {

namespace {

struct Vga : ::testing::Test {
  std::unique_ptr<VgaAdapter> video = std::make_unique<VgaAdapter>();
  void SetUp() override { video->SetVideoMode(VideoHardware::GraphicsMode); }
};

// Overlaps by one byte in each direction, then moves that cross the end of the 64 KB. From 65530
// to 65533 for 10 bytes, the source ends at offset 3 and the destination at 6, so both sides wrap.
// Comparing with a copy taken beforehand exposes a source byte that was overwritten before it was
// read.
TEST_F(Vga, MovePixelsHandlesOverlapsBothWays) {
  struct Case {
    uint16_t From, To, Count;
  };
  for (const Case c : {Case{578, 579, 61}, Case{321, 320, 65}, Case{65530, 65533, 10}, Case{3, 65534, 8}}) {
    uint8_t before[65536];
    for (uint32_t i = 0; i < 65536; ++i) {
      video->SetFrame(uint16_t(i), uint8_t(i * 7 + 3));
      // Seven is odd, so the pattern repeats only after 256 bytes and a move off by a few bytes
      // cannot match by chance.
      before[i] = uint8_t(i * 7 + 3);
    }
    video->MovePixels(c.From, c.To, c.Count);
    for (uint32_t i = 0; i < c.Count; ++i)
      ASSERT_EQ(video->Frame(uint16_t(c.To + i)), before[uint16_t(c.From + i)])
          << "move " << c.From << "->" << c.To << " byte " << i;
    // Nothing outside the destination changes.
    EXPECT_EQ(video->Frame(uint16_t(c.To - 1)), before[uint16_t(c.To - 1)]);
    EXPECT_EQ(video->Frame(uint16_t(c.To + c.Count)), before[uint16_t(c.To + c.Count)]);
  }
}

TEST_F(Vga, ModeSwitchesClearAndLoadTheStandardRegisters) {
  // Offset 64000 is the first past the 320 x 200 picture; frame memory must hold it all the same.
  video->SetFrame(64000, 9);
  EXPECT_EQ(video->Frame(64000), 9);
  video->SetVideoMode(VideoHardware::GraphicsMode);
  for (uint32_t i = 0; i < 65536; i += 997) EXPECT_EQ(video->Frame(uint16_t(i)), 0);

  video->SetDacEntry(4, {1, 2, 3});
  video->SetText(10, 'x');
  video->SetVideoMode(VideoHardware::TextMode);
  // In text mode the low three bits of an entry's number add 42 to blue, green and red, and the
  // next three add 21 in the same order. Entry 20 is 16 + 4, so green gets 21 and red 42; entry 60
  // is 32 + 16 + 8 + 4, which gives 63, 21, 21.
  EXPECT_EQ(VgaView(*video).DacEntry(4), (Rgb6{42, 0, 0}));
  EXPECT_EQ(VgaView(*video).DacEntry(7), (Rgb6{42, 42, 42}));
  EXPECT_EQ(VgaView(*video).DacEntry(60), (Rgb6{63, 21, 21}));
  EXPECT_EQ(VgaView(*video).DacEntry(20), (Rgb6{42, 21, 0}));
  // Even offsets hold characters and odd ones attributes, so 10 and 11 are the two halves of cell
  // 5.
  EXPECT_EQ(video->Text(10), ' ');
  EXPECT_EQ(video->Text(11), 7);
  EXPECT_EQ(video->CursorColumn(), 1);
  EXPECT_EQ(video->CursorRow(), 1);
}

TEST_F(Vga, ColourRegistersKeepTheLowSixBitsOfEachComponent) {
  const std::pair<Rgb6, Rgb6> cases[] = {
      {{63, 0, 1}, {63, 0, 1}},
      {{64, 65, 127}, {0, 1, 63}},
      {{255, 128, 200}, {63, 0, 8}},
  };
  // Masked, not clamped: 64 becomes 0, and 200, which is 3 * 64 + 8, becomes 8.
  for (const auto& [given, kept] : cases) {
    video->SetDacEntry(77, given);
    EXPECT_EQ(VgaView(*video).DacEntry(77), kept) << int(given.R) << "," << int(given.G) << "," << int(given.B);
  }
}

TEST(Colour, WidensSixBitsToEight) {
  EXPECT_EQ(Widen6To8(0), 0);
  EXPECT_EQ(Widen6To8(63), 255);
  EXPECT_EQ(Widen6To8(42), 170);
  EXPECT_EQ(Widen6To8(21), 85);
  // A plain shift by two would give 128 here, and 252 for 63, so full white would never be
  // reached.
  EXPECT_EQ(Widen6To8(32), 130);
}

// Columns and rows count from 1, so the cell is (row - 1) * 80 + column - 1. Column 0 of row 5 is
// therefore the last cell of row 4, 319, while column 0 of row 1 falls before the first cell and
// must not show.
TEST_F(Vga, PutCellWrapsInSixteenBits) {
  video->SetVideoMode(VideoHardware::TextMode);
  struct Case {
    uint8_t Column, Row;
    int Index;  // -1: no visible cell
  };
  for (const Case c : {Case{1, 1, 0}, Case{0, 5, 319}, Case{80, 25, 1999}, Case{0, 1, -1}, Case{72, 7, 551}}) {
    // Blanks the text again, so that the Q of the case before is not found.
    video->SetVideoMode(VideoHardware::TextMode);
    PutCell(*video, 'Q', c.Column, c.Row, 0x4C);
    int found = -1;
    for (int i = 0; i < 2000; ++i)
      if (video->Text(uint16_t(2 * i)) == 'Q') {
        EXPECT_EQ(video->Text(uint16_t(2 * i + 1)), 0x4C);
        found = i;
      }
    EXPECT_EQ(found, c.Index) << int(c.Column) << "," << int(c.Row);
  }
}

TEST_F(Vga, DrawStringStaysInsideItsCells) {
  DrawString(*video, "Call.", 138, 175, 255);
  int set = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (video->Frame(uint16_t(y * 320 + x))) {
        ++set;
        // Five glyphs of 8 dots from 138 end at 177, and the glyph rows begin one below the given
        // y.
        EXPECT_TRUE(x >= 138 && x <= 177 && y >= 176 && y <= 183) << x << "," << y;
      }
  EXPECT_GT(set, 40);
  // An empty text draws nothing; colour 0 darkens only the glyph's set pixels.
  DrawString(*video, "", 0, 0, 9);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(video->Frame(uint16_t(320 + x)), 0);
  // On a ground of 100, a pixel that reads 0 can only come from the glyph. Fewer than 64 of them
  // means the 8 x 8 cell was not simply filled.
  for (uint32_t i = 0; i < 64000; ++i) video->SetFrame(uint16_t(i), 100);
  DrawGlyph(*video, 'A', 10, 10, 0);
  int dark = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (video->Frame(uint16_t(y * 320 + x)) == 0) {
        ++dark;
        EXPECT_TRUE(x >= 10 && x <= 17 && y >= 11 && y <= 18);
      }
  EXPECT_GT(dark, 0);
  EXPECT_LT(dark, 64);
}

// What the program's cursor switch shows on screen: off, nothing at all; on, the BIOS
// underline, across the bottom dot rows of the cursor's cell and nowhere else.
TEST_F(Vga, TheCursorSwitchShowsTheUnderlineOrNothing) {
  video->SetVideoMode(VideoHardware::TextMode);
  video->SetCursorPosition(5, 3);
  // The text is blank on black, so a lit dot can only belong to the cursor.
  const auto litDots = [&] {
    std::vector<std::pair<int, int>> lit;
    const ScreenImage shown = CaptureScreen(VgaView(*video));
    for (int y = 0; y < shown.Height; ++y)
      for (int x = 0; x < shown.Width; ++x)
        if (shown.Pixels[size_t(y * shown.Width + x)] != 0) lit.push_back({x, y});
    return lit;
  };
  SetCursorVisible(*video, false);
  EXPECT_EQ(litDots().size(), 0u);

  SetCursorVisible(*video, true);
  const auto lit = litDots();
  ASSERT_FALSE(lit.empty());
  std::map<int, int> perRow;
  for (const auto& [x, y] : lit) {
    EXPECT_TRUE(x >= 4 * kCellDotsAcross && x < 5 * kCellDotsAcross) << "dot " << x << "," << y;
    EXPECT_TRUE(y >= 2 * kCellDotsDown + 12 && y < 3 * kCellDotsDown) << "dot " << x << "," << y;
    ++perRow[y];
  }
  for (const auto& [y, dots] : perRow) EXPECT_GE(dots, 8) << "dot row " << y << " is not across the cell";
}

TEST(VgaSettle, ASleepingPresenterIsWokenOnlyForAChangeItWillNotComeToSeeWithinAFrame) {
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  enum Look { OnlyTheWake, AfterTheDelay, Soonest };
  struct Case {
    const char* What;
    Clock::duration Delay;  // the writer's delay under way as the presenter goes to sleep; 0: none
    bool ChangeDuringLook, ChangeThenSettle;
    Look Looks;
    int Wakes;
  };
  const Case cases[] = {
      {"a wait for a key, then a change: woken once", 0s, false, true, OnlyTheWake, 1},
      {"a wait for a key and no change: not woken", 0s, false, false, OnlyTheWake, 0},
      // The presenter's look, a millisecond after the delay, lies within a frame of every moment
      // from here on: the test may stall for up to 14 ms without the case turning.
      {"a short delay: the presenter looks just after it, unwoken", 13ms, false, true, AfterTheDelay, 0},
      {"a settle long before the delay ends (an abort): woken", 200ms, false, true, AfterTheDelay, 1},
      {"a change during the look: looked at again at once, never woken", 5ms, true, true, Soonest, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto video = std::make_unique<VgaAdapter>();
    int wakes = 0;
    video->SetWake([&wakes] { ++wakes; });
    const VgaView view(*video);
    // With no delay under way there is no moment to look again, so only the wake can end the
    // sleep.
    const Clock::time_point resume = c.Delay == 0s ? Clock::time_point::max() : Clock::now() + c.Delay;
    video->Settle(resume);
    // Takes what has changed so far; the write on the next line then counts as a change made
    // during the look.
    view.TakeChanged();
    if (c.ChangeDuringLook) video->SetDacEntry(1, {1, 2, 3});
    const Clock::time_point soonest = Clock::now();
    const Clock::time_point look = view.SleepUntilChanged(soonest);
    if (c.ChangeThenSettle) {
      video->SetDacEntry(2, {4, 5, 6});
      video->SetFrame(7, 8);
    }
    video->Settle();
    // A second settle with nothing new must not wake the presenter again.
    video->Settle();
    EXPECT_EQ(wakes, c.Wakes);
    switch (c.Looks) {
      case OnlyTheWake: EXPECT_EQ(look, Clock::time_point::max()); break;
      case AfterTheDelay: EXPECT_EQ(look, resume + 1ms); break;
      case Soonest: EXPECT_EQ(look, soonest); break;
    }
  }
}

}  // namespace

}  // namespace wxowl
