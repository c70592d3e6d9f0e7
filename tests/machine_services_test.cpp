// The machine services on their own: console text, the keyboard buffer, Ctrl-Break, drive
// names and drive sizes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/capture/trace_writer.h"
#include "tests/machine_rig.h"

namespace wxowl {

namespace {

struct ConsoleFixture : ::testing::Test {
  Rig rig;
  DriveC noDrive{std::nullopt};
  std::vector<std::string> ops;
  Machine machine{rig.Host, *rig.Video, noDrive, ""};

  ConsoleFixture() {
    rig.Host.Watch = [this](const ServiceEvent& e) {
      std::string op(EventName(e.Op));
      // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "=" + std::to_string().
      if (e.Find("result")) op.append("=").append(std::to_string(e.Find("result")->Int));
      ops.push_back(op);
    };
  }
  // Row r holds the letter 'a' + r - 1 in attribute 4Fh, so scrolling shows where rows went.
  void MarkRows() {
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        const uint16_t cell = uint16_t(((row - 1) * 80 + column - 1) * 2);
        rig.Video->SetText(cell, uint8_t('a' + row - 1));
        rig.Video->SetText(uint16_t(cell + 1), 0x4F);
      }
  }
  void ExpectCursor(int column, int row) {
    EXPECT_EQ(rig.Video->CursorColumn(), column);
    EXPECT_EQ(rig.Video->CursorRow(), row);
  }
};

TEST_F(ConsoleFixture, PutTextWrapsAfterColumn80AndEndLineGoesToColumn1) {
  machine.ConsoleAttribute = 0x1E;
  machine.MoveCursor(75, 3);
  machine.PutText("ABCDEFGHIJ");
  EXPECT_EQ(rig.Row(3).substr(74), "ABCDEF");
  EXPECT_EQ(rig.Row(4).substr(0, 5), "GHIJ ");
  EXPECT_EQ(rig.Attr(80, 3), 0x1E);
  EXPECT_EQ(rig.Attr(1, 4), 0x1E);
  EXPECT_EQ(rig.Attr(5, 4), 0x07);
  ExpectCursor(5, 4);

  machine.EndLine();
  ExpectCursor(1, 5);

  // Exactly one row of text leaves the cursor at the start of the next row, as the banner needs.
  machine.PutText(std::string(80, '#'));
  ExpectCursor(1, 6);
  EXPECT_EQ(rig.Row(5), std::string(80, '#'));
}

TEST_F(ConsoleFixture, BelowRow25TheScreenScrollsAndTheNewRowIsBlankInTheConsoleAttribute) {
  MarkRows();
  machine.ConsoleAttribute = 0x2A;
  machine.MoveCursor(1, 25);
  machine.EndLine();
  ExpectCursor(1, 25);
  EXPECT_EQ(rig.Row(1), std::string(80, 'b'));
  EXPECT_EQ(rig.Row(24), std::string(80, 'y'));
  EXPECT_EQ(rig.Row(25), std::string(80, ' '));
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(rig.Attr(column, 24), 0x4F);
    EXPECT_EQ(rig.Attr(column, 25), 0x2A);
  }

  // A character in the very last cell is written there first, then the screen scrolls.
  machine.MoveCursor(80, 25);
  machine.PutText("Z");
  ExpectCursor(1, 25);
  EXPECT_EQ(rig.Char(80, 24), 'Z');
  EXPECT_EQ(rig.Attr(80, 24), 0x2A);
  EXPECT_EQ(rig.Row(1), std::string(80, 'c'));
  EXPECT_EQ(rig.Row(25), std::string(80, ' '));
}

TEST_F(ConsoleFixture, ClearConsoleBlanksEveryCellInTheConsoleAttributeAndHomesTheCursor) {
  MarkRows();
  machine.MoveCursor(40, 12);
  machine.ConsoleAttribute = 0x17;
  machine.ClearConsole();
  ExpectCursor(1, 1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rig.Row(row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(rig.Attr(column, row), 0x17) << column << "," << row;
  }
}

TEST_F(ConsoleFixture, MoveCursorIsIgnoredOutside80By25) {
  struct Case {
    int Column, Row;
    bool Moves;
  };
  const Case cases[] = {{1, 1, true},    {80, 25, true},  {0, 1, false},  {81, 1, false},
                        {1, 0, false},   {1, 26, false},  {-1, 5, false}, {300, 300, false},
                        {40, 13, true}};
  for (const Case& c : cases) {
    machine.MoveCursor(7, 7);
    machine.MoveCursor(c.Column, c.Row);
    SCOPED_TRACE(std::to_string(c.Column) + "," + std::to_string(c.Row));
    if (c.Moves)
      ExpectCursor(c.Column, c.Row);
    else
      ExpectCursor(7, 7);
  }
}

TEST_F(ConsoleFixture, PutNumberWritesSignedDecimalWithoutPadding) {
  struct Case {
    int32_t Value;
    const char* Text;
  };
  const Case cases[] = {{0, "0"}, {-1, "-1"}, {7, "7"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    machine.MoveCursor(3, 9);
    machine.PutText(std::string(20, '.'));
    machine.MoveCursor(3, 9);
    machine.PutNumber(c.Value);
    const std::string text = c.Text;
    EXPECT_EQ(rig.Row(9).substr(2, text.size() + 1), text + ".");
    ExpectCursor(3 + int(text.size()), 9);
  }
}

TEST(ConsoleStart, ConsoleAttributeIsTheCellUnderTheCursorWithoutBlink) {
  struct Case {
    uint8_t UnderCursor, Expected;
  };
  for (const Case c : {Case{0x07, 0x07}, Case{0x9E, 0x1E}, Case{0xFF, 0x7F}, Case{0x70, 0x70}}) {
    Rig rig;
    rig.Video->SetCursorPosition(10, 7);
    rig.Video->SetText(uint16_t((6 * 80 + 9) * 2 + 1), c.UnderCursor);
    rig.Video->SetText(uint16_t((6 * 80 + 10) * 2 + 1), 0x4C);  // the cell to its right
    DriveC noDrive(std::nullopt);
    Machine machine(rig.Host, *rig.Video, noDrive, "");
    EXPECT_EQ(machine.ConsoleAttribute, c.Expected) << int(c.UnderCursor);
  }
}

TEST_F(ConsoleFixture, KeyboardHoldsFifteenKeystrokesAndDropsTheSixteenth) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine.Keyboard().Push(uint8_t('a' + i)));
  EXPECT_FALSE(machine.Keyboard().Push('z'));
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(machine.KeyAvailable());
    EXPECT_EQ(machine.ReadKeyCode(), 'a' + i);
  }
  EXPECT_FALSE(machine.KeyAvailable());
  // Reading made room again.
  EXPECT_TRUE(machine.Keyboard().Push('z'));
  EXPECT_EQ(machine.ReadKeyCode(), 'z');
}

TEST_F(ConsoleFixture, TonesOf18HzAndBelowLeaveTheSpeakerAsItWas) {
  machine.SpeakerOn(1000);
  machine.SpeakerOn(18);
  machine.SpeakerOn(0);
  machine.SpeakerOn(19);
  machine.SpeakerOff();
  EXPECT_EQ(rig.Host.Tones, (std::vector<uint16_t>{1000, 19, 0}));
}

// The numbers hold with every standard library: mt19937's outputs are the standard's, and
// the mapping to 0..n-1 is the machine's own. Seed 1 gives the outputs 1791095845,
// 4282876139, 3093770124, 4005303368, 491263, 550290313, each taken mod n; n == 0 draws none.
TEST_F(ConsoleFixture, RandomBelowIsAnOutputModNRedrawnInTheLastIncompleteBlock) {
  machine.SeedRandom();
  const std::pair<uint16_t, uint16_t> draws[] = {{0, 0},       {2, 1}, {25, 14},    {80, 44},
                                                 {5000, 3368}, {1, 0}, {65535, 58453}};
  for (const auto& [n, result] : draws) EXPECT_EQ(machine.RandomBelow(n), result) << "below " << n;

  // Seed 91519's first output, 4294954067, lies in the last, incomplete block of 65175 (from
  // 4294902150 on): it is drawn again, and the second, 4111441516, gives 6991, not 51917.
  rig.Host.Seed = 91519;
  machine.SeedRandom();
  EXPECT_EQ(machine.RandomBelow(65175), 6991);
}

TEST_F(ConsoleFixture, KeyWithoutCharacterIsZeroThenItsScanCode) {
  // An extended key takes one place in the buffer, like any other keystroke.
  EXPECT_TRUE(machine.Keyboard().Push(0, 59));
  for (int i = 1; i < 15; ++i) EXPECT_TRUE(machine.Keyboard().Push('x'));
  EXPECT_FALSE(machine.Keyboard().Push('y'));

  ops.clear();
  EXPECT_TRUE(machine.KeyAvailable());
  EXPECT_EQ(machine.ReadKeyCode(), 0);
  EXPECT_TRUE(machine.KeyAvailable());
  EXPECT_EQ(machine.ReadKeyCode(), 59);
  EXPECT_EQ(machine.ReadKeyCode(), 'x');
  EXPECT_EQ(ops, (std::vector<std::string>{"KeyAvailable=1", "ReadKeyCode=0", "KeyAvailable=1", "ReadKeyCode=59",
                                           "ReadKeyCode=120"}));
}

TEST_F(ConsoleFixture, CtrlBreakActsOnlyAtConsoleOutputAndKeyReads) {
  // Services that are no console output let a pending break wait.
  machine.RequestBreak();
  machine.DelayMs(5);
  machine.MoveCursor(3, 3);
  machine.SpeakerOn(440);
  machine.SpeakerOff();
  machine.RandomBelow(10);
  EXPECT_EQ(machine.DriveTotalBytes(3), -1);
  EXPECT_TRUE(machine.BreakPending());

  struct Case {
    const char* Op;
    std::function<void(Machine&)> Call;
  };
  const Case cases[] = {
      {"PutText", [](Machine& m) { m.PutText("lost"); }},
      {"EndLine", [](Machine& m) { m.EndLine(); }},
      {"PutNumber", [](Machine& m) { m.PutNumber(42); }},
      {"ClearConsole", [](Machine& m) { m.ClearConsole(); }},
      {"KeyAvailable", [](Machine& m) { m.KeyAvailable(); }},
      {"ReadKeyCode", [](Machine& m) { m.ReadKeyCode(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Op);
    machine.Keyboard().Push('k');
    machine.ConsoleAttribute = 0x1F;
    machine.MoveCursor(5, 10);
    rig.Video->SetText(uint16_t((10 * 80 + 4) * 2), '*');  // row 11 shows whether the output ran
    machine.RequestBreak();
    ops.clear();
    int status = 0;
    try {
      c.Call(machine);
    } catch (const ProgramEnd& end) {
      status = end.Status;
    }
    EXPECT_EQ(status, 255);
    // The interrupted call's event carries no result, and its output is not performed.
    EXPECT_EQ(ops, (std::vector<std::string>{c.Op, "Break", "ExitProgram"}));
    EXPECT_EQ(rig.Row(10).substr(4, 4), "^C  ");
    EXPECT_EQ(rig.Attr(5, 10), 0x1F);
    EXPECT_EQ(rig.Attr(6, 10), 0x1F);
    EXPECT_EQ(rig.Char(5, 11), '*');
    ExpectCursor(1, 11);
    // A break does not eat the key that waits.
    EXPECT_TRUE(machine.Keyboard().Available());
    uint8_t code = 0;
    while (machine.Keyboard().Pop(code)) {
    }
  }
}

TEST(DriveNames, OnlyAPlainNameInTheRootOfCIsReachable) {
  struct Case {
    const char* Dos;
    const char* Host;
  };
  const Case cases[] = {
      {"c:\\$$$$$$$$.$$$", "$$$$$$$$.$$$"}, {"C:\\NOTE.TXT", "NOTE.TXT"}, {"c:\\..", ""},  {"c:\\.", ""},
      {"c:\\sub\\x", ""},    {"c:\\sub/x", ""}, {"c:\\../x", ""},  {"d:\\x", ""},  {"c:x", ""},
      {"c:\\", ""},          {"x", ""},         {"c:\\a:b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DriveC::RootName(c.Dos), c.Host) << c.Dos;
}

TEST(DriveSizes, ClampKeepsTheUsedSpaceTrueWithinSigned32Bits) {
  constexpr uint64_t MiB = 1 << 20, GiB = MiB << 10, TiB = GiB << 10, Max = 0x7FFFFFFF;
  struct Case {
    uint64_t Total, Free;
    int64_t Total32, Free32;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {10 * MiB, 9 * MiB, 10 * MiB, 9 * MiB},
      {Max, 5, Max, 5},
      {Max + 1, Max + 1, Max, Max},               // an empty disk just too big
      {3 * GiB, 2 * GiB, Max, Max - GiB},         // 1 GiB used stays 1 GiB used
      {8 * TiB, 8 * TiB - 100 * MiB, Max, Max - 100 * MiB},
      {8 * TiB, TiB, Max, 0},                     // more used than fits: all of it used
      {4 * GiB, 0, Max, 0},
      {MiB, 2 * MiB, MiB, MiB},                   // a file system reporting more free than total
  };
  for (const Case& c : cases) {
    const DriveSizes s = ClampDriveSizes(c.Total, c.Free);
    EXPECT_EQ(s.Total, c.Total32) << c.Total << " " << c.Free;
    EXPECT_EQ(s.Free, c.Free32) << c.Total << " " << c.Free;
  }
}

}  // namespace

}  // namespace wxowl
