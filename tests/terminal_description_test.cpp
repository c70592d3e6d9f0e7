// The terminal as its description in the terminfo database has it: what the show sends to
// each kind of terminal, and the keys its description names; the stream itself, on a
// pseudo-terminal, for each kind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/colour.h"
#include "display/text_renderer.h"
#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/terminal_controls.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/text_cells.h"
#include "tests/pty.h"
#include "tests/test_support.h"

namespace wxowl {
namespace {

TEST(TerminalDescription, WhatEachTerminalIsSent) {
  struct Case {
    const char* Term;
    bool Addressable, AlternateScreen, HideCursor, CursorShape;
    ColourDepth Depth;  // without COLORTERM; with COLORTERM=truecolor it is always 24-bit
    PictureKind Picture;
  };
  const Case cases[] = {
      {"dumb", false, false, false, false, ColourDepth::Monochrome, PictureKind::Half},
      // The Linux console: no alternate screen, no cursor shapes, its font code page 437's.
      {"linux", true, false, true, false, ColourDepth::Indexed16, PictureKind::Half},
      {"vt100", true, false, false, false, ColourDepth::Monochrome, PictureKind::Half},
      {"vt220", true, false, true, false, ColourDepth::Monochrome, PictureKind::Half},
      {"xterm", true, true, true, true, ColourDepth::Indexed16, PictureKind::Half},
      {"xterm-256color", true, true, true, true, ColourDepth::Indexed256, PictureKind::Quadrants},
      {"screen-256color", true, true, true, false, ColourDepth::Indexed256, PictureKind::Quadrants},
      {"tmux-256color", true, true, true, true, ColourDepth::Indexed256, PictureKind::Quadrants},
      // The old rxvt's alternate screen is mode 47, which keeps no cursor: none.
      {"rxvt", true, false, true, false, ColourDepth::Indexed16, PictureKind::Half},
      // A VT52 moves its cursor as Esc Y and two characters.
      {"vt52", false, false, false, false, ColourDepth::Monochrome, PictureKind::Half},
      // A terminal the database does not know is taken for xterm's kin, as most are.
      {"wxowl-no-such-terminal", true, true, true, true, ColourDepth::Indexed256, PictureKind::Quadrants},
      {"", true, true, true, true, ColourDepth::Indexed256, PictureKind::Quadrants},
  };
  char* environment[] = {nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.Term);
    const TerminalDescription terminal = DescribeTerminal(c.Term);
    EXPECT_EQ(terminal.Addressable, c.Addressable);
    EXPECT_EQ(terminal.Controls.AlternateScreen, c.AlternateScreen);
    EXPECT_EQ(terminal.Controls.HideCursor, c.HideCursor);
    EXPECT_EQ(terminal.Controls.CursorShape, c.CursorShape);
    EXPECT_TRUE(!c.Addressable || !terminal.Controls.LastCellScrolls);
    EXPECT_EQ(ChooseColourDepth(nullptr, terminal), c.Depth);
    EXPECT_EQ(ChooseColourDepth("truecolor", terminal), ColourDepth::Direct);
    EXPECT_EQ(ChooseColourDepth("24bit", terminal), ColourDepth::Direct);
    PictureKind kind{};
    ASSERT_TRUE(ChoosePictureKind(nullptr, environment, OnlyHalfBlocks(terminal), kind));
    EXPECT_EQ(kind, c.Picture);
    // A picture asked for by name is drawn so whatever the terminal.
    ASSERT_TRUE(ChoosePictureKind("quadrants", environment, OnlyHalfBlocks(terminal), kind));
    EXPECT_EQ(kind, PictureKind::Quadrants);
  }
  // A console whose last cell wraps at once and that cannot be told not to (FreeBSD's).
  EXPECT_TRUE(DescribeTerminal("cons25").Controls.LastCellScrolls);
}

// A capable terminal gets what every terminal got before terminals were told apart.
TEST(TerminalDescription, XtermIsSentTheControlsItAlwaysWas) {
  const TerminalControls xterm = DescribeTerminal("xterm-256color").Controls;
  EXPECT_EQ(EnterFullScreen(xterm), "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J");
  EXPECT_EQ(LeaveFullScreen(xterm), "\x1b[?2026l\x1b[0m\x1b[?1049l\x1b[?7h\x1b[0 q\x1b[?25h");
  // Without the alternate screen the show's screen is cleared for the shell; without cursor
  // controls none is sent.
  const TerminalControls vt100 = DescribeTerminal("vt100").Controls;
  EXPECT_EQ(EnterFullScreen(vt100), "\x1b[?7l\x1b[0m\x1b[2J");
  EXPECT_EQ(LeaveFullScreen(vt100), "\x1b[?2026l\x1b[0m\x1b[H\x1b[2J\x1b[?7h");
  EXPECT_EQ(LeaveFullScreen(DescribeTerminal("linux").Controls), "\x1b[?2026l\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h");
}

// The cells' bytes on a terminal without cursor controls: no mode 25, no cursor shape, and on
// one whose last cell scrolls the screen, that cell left alone.
TEST(TerminalDescription, CellsUseOnlyTheControlsTheTerminalHas) {
  const TerminalCursor cursor{true, 1, 0, true};
  auto frame = [&](const TerminalControls& controls) {
    CellScreen screen(ColourDepth::Indexed16, controls);
    screen.Resize(3, 2);
    for (TerminalCell& cell : screen.Next()) cell = {U'x', 15, 4};
    std::string out;
    screen.Present(cursor, out);
    return out;
  };
  EXPECT_EQ(frame({}), "\x1b[?25l\x1b[1H\x1b[97;44mxxx\r\nxxx\x1b[1 q\x1b[1;2H\x1b[?25h");
  EXPECT_EQ(frame(DescribeTerminal("vt220").Controls), "\x1b[?25l\x1b[1H\x1b[97;44mxxx\r\nxxx\x1b[1;2H\x1b[?25h");
  EXPECT_EQ(frame(DescribeTerminal("vt100").Controls), "\x1b[1H\x1b[97;44mxxx\r\nxxx\x1b[1;2H");
  EXPECT_EQ(frame(DescribeTerminal("cons25").Controls), "\x1b[1H\x1b[97;44mxxx\r\nxx\x1b[1;2H");
}

// Text in 16 colours is the PC's own, colour for colour; in two tones it stays legible, light
// on dark or reversed, and the page the show leaves says so in reverse video alone.
TEST(TerminalDescription, TextInSixteenColoursAndInTwoTones) {
  Rgb6 dac[256];
  for (int k = 0; k < 64; ++k) dac[k] = StandardTextColour(uint8_t(k));
  uint32_t colours[16];
  PackTextColours(dac, colours);
  // The text attributes' colours, blue to white, as the ANSI numbers name them.
  const uint8_t ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (uint8_t k = 0; k < 16; ++k) EXPECT_EQ(TextCell('A', k, colours, true, ColourDepth::Indexed16).Fg, ansi[k]);
  std::string sgr;
  AppendColourParameters(sgr, ColourDepth::Indexed16, true, 12);
  EXPECT_EQ(sgr, "104");

  const struct {
    uint8_t Attribute;
    TerminalCell Cell;
  } twoTones[] = {
      {0x07, {U'A', 1, 0}},  // grey on black
      {0x70, {U'A', 0, 1}},  // black on grey: reversed
      {0x01, {U'A', 1, 0}},  // blue on black: a dark colour, yet the lighter of the two
      {0x1E, {U'A', 1, 0}},  // yellow on blue
      {0x71, {U'A', 0, 1}},
      {0x11, {U' ', 0, 0}},  // blue on blue: nothing to see
  };
  for (const auto& [attribute, cell] : twoTones)
    EXPECT_EQ(TextCell('A', attribute, colours, true, ColourDepth::Monochrome), cell) << int(attribute);

  std::vector<uint8_t> page(4000);
  for (size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
  const char text[] = "Hi Yo";
  for (size_t i = 0; i < 5; ++i) page[i * 2] = uint8_t(text[i]), page[i * 2 + 1] = i < 3 ? 0x07 : 0x70;
  const std::string out = FinalPage(page.data(), colours, ColourDepth::Monochrome, 80, 25, 1, 2);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[1H\x1b[0mHi \x1b[7mYo\x1b[0m\x1b[2H", 0), 0u) << out;
}

std::vector<TerminalKey> Decode(const TerminalDescription& terminal, std::initializer_list<std::string_view> pieces) {
  KeyDecoder decoder(terminal.Keys);
  std::vector<TerminalKey> keys;
  for (std::string_view piece : pieces) decoder.Feed(piece, keys);
  decoder.Timeout(keys);
  return keys;
}

TerminalKey Scan(uint8_t scan) { return {0, scan, false}; }
TerminalKey Code(uint8_t code) { return {code, 0, false}; }

TEST(TerminalDescription, KeysAsTheDescriptionNamesThem) {
  // FreeBSD's console sends F1 as CSI M (xterm's start of a mouse report), F4 as CSI P
  // (xterm's F1), F11 as CSI W.
  const TerminalDescription cons25 = DescribeTerminal("cons25");
  EXPECT_EQ(Decode(cons25, {"\x1b[M"}), std::vector{Scan(59)});
  EXPECT_EQ(Decode(cons25, {"\x1b[", "N"}), std::vector{Scan(60)});
  EXPECT_EQ(Decode(cons25, {"\x1b[P"}), std::vector{Scan(62)});
  EXPECT_EQ(Decode(cons25, {"\x1b[W"}), std::vector{Scan(133)});
  EXPECT_EQ(Decode(DescribeTerminal("xterm-256color"), {"\x1b[P"}), std::vector{Scan(59)});

  // A description's keys that the common forms would take for others: Esc and a letter is Alt
  // with the letter, unless the terminal says it is a key.
  TerminalDescription vt52;
  vt52.Keys = {{"kcuu1", "\x1b" "A"}, {"kf1", "\x1bP"}, {"khome", "\x1b?w"}};
  EXPECT_EQ(Decode(vt52, {"\x1b" "A"}), std::vector{Scan(72)});
  EXPECT_EQ(Decode(vt52, {"\x1bP", "x"}), (std::vector{Scan(59), Code('x')}));
  EXPECT_EQ(Decode({}, {"\x1b" "A"}), (std::vector{Code(27), Code('A')}));
  // What only begins a described string is what the common forms make of it, at once when the
  // next byte leaves the string, after the pause when nothing comes.
  EXPECT_EQ(Decode(vt52, {"\x1b?", "x"}), (std::vector{Code(27), Code('?'), Code('x')}));
  EXPECT_EQ(Decode(vt52, {"\x1b?"}), (std::vector{Code(27), Code('?')}));
  EXPECT_EQ(Decode(vt52, {"\x1b[A", "\x1b[6~"}), (std::vector{Scan(72), Scan(81)}));
  // Keys the terminal's own description leaves out still come through the common forms.
  EXPECT_EQ(Decode(DescribeTerminal("linux"), {"\x1b[[A", "\x1bOB", "\x1b[5~", "q"}),
            (std::vector{Scan(59), Scan(80), Scan(73), Code('q')}));
}

TEST(TerminalDescription, CtrlZIsASuspensionNotAKey) {
  const std::vector<TerminalKey> keys = Decode({}, {"a\x1a" "b"});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], Code('a'));
  EXPECT_TRUE(keys[1].Suspend);
  EXPECT_EQ(keys[2], Code('b'));
}

// What each kind of terminal is sent, by its TERM and COLORTERM, on a pseudo-terminal: whether
// the show is drawn at all, on the alternate screen or not, in which form of colour, with which
// symbols, with the cursor's controls or without.
TEST(TerminalDescription, EachTerminalGetsWhatItCanShow) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  enum Colours { kNone, k16, k256, kDirect };
  struct Case {
    const char* Term;
    bool Drawn, Alternate, CursorControls, CursorShape;
    Colours Colour;  // without COLORTERM; with COLORTERM=truecolor always kDirect (and some 256)
    bool Quadrants;
  };
  const Case cases[] = {
      {"dumb", false, false, false, false, kNone, false},
      {"linux", true, false, true, false, k16, false},
      {"vt100", true, false, false, false, kNone, false},
      {"xterm", true, true, true, true, k16, false},
      {"xterm-256color", true, true, true, true, k256, true},
      {"screen-256color", true, true, true, false, k256, true},
      {"tmux-256color", true, true, true, true, k256, true},
  };
  auto has = [](const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; };
  for (const Case& c : cases)
    for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
      SCOPED_TRACE(std::string("TERM=") + c.Term + (colorterm ? " COLORTERM=truecolor" : ""));
      TempDir drive;
      Pty pty;
      ASSERT_TRUE(pty.Ready());
      pty.Describe(c.Term, colorterm);
      pty.Start("", drive.Path(), true, drive.File("stderr"));
      if (!c.Drawn) {
        // Nothing but the one line that says why.
        EXPECT_EQ(pty.Status(true), 1);
        EXPECT_EQ(pty.Drain(), "");
        EXPECT_EQ(ReadFile(drive.File("stderr")),
                  "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): the terminal (TERM=" +
                      std::string(c.Term) + ") cannot place its cursor; use wx-owl-capture to record the show "
                                            "headless\n");
        continue;
      }
      // Ten frames of the static, then the way back.
      for (size_t from = 0, frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(pty.WaitForOutput("\x1b[?2026l", from)) << "frame " << frame;
        from = pty.Drain().find("\x1b[?2026l", from) + 1;
      }
      pty.Signal(SIGTERM);
      EXPECT_EQ(pty.Status(true), 128 + SIGTERM);
      const std::string out = pty.Drain();
      EXPECT_EQ(has(out, "\x1b[?1049h"), c.Alternate);
      EXPECT_EQ(has(out, "\x1b[?25l"), c.CursorControls);
      EXPECT_EQ(has(out, "\x1b[?25h"), c.CursorControls);
      EXPECT_EQ(has(out, "\x1b[0 q"), c.CursorShape);
      // The forms of colour the SGR sequences use: 24-bit, 256, the 16 (two tones use none).
      std::set<Colours> forms;
      for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
        const size_t final = out.find_first_not_of("0123456789;", at + 2);
        if (final == std::string::npos || out[final] != 'm') continue;
        std::vector<int> p;
        std::stringstream parameters(out.substr(at + 2, final - at - 2));
        for (std::string n; std::getline(parameters, n, ';');) p.push_back(std::atoi(n.c_str()));
        for (size_t k = 0; k < p.size(); ++k) {
          if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
            forms.insert(p[k + 1] == 2 ? kDirect : k256);
            k += p[k + 1] == 2 ? 4 : 2;
          } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 40 && p[k] <= 47) || p[k] >= 90) {
            forms.insert(k16);
          }
        }
      }
      // In 24-bit colour a moving cell may take the shorter code of a fixed 256 colour near it.
      if (colorterm) {
        EXPECT_TRUE(forms.count(kDirect));
        forms.erase(k256);
      }
      const Colours colour = colorterm ? kDirect : c.Colour;
      EXPECT_EQ(forms, colour == kNone ? std::set<Colours>{} : std::set<Colours>{colour});
      // The half blocks always; the quadrants (U+2596 to U+259F) only where the font has them.
      EXPECT_TRUE(has(out, "\u2580") || has(out, "\u2584"));
      bool quadrants = false;
      for (size_t at = out.find("\xe2\x96"); at != std::string::npos && !quadrants; at = out.find("\xe2\x96", at + 2))
        quadrants = at + 2 < out.size() && uint8_t(out[at + 2]) >= 0x96 && uint8_t(out[at + 2]) <= 0x9F;
      EXPECT_EQ(quadrants, c.Quadrants);
    }
}

// On a terminal that cannot place its cursor SKEW's console text comes as it would in a pipe:
// lines, no escape codes, whatever COLORTERM the terminal inherited.
TEST(TerminalDescription, ADumbTerminalGetsSkewAsPlainLines) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
    SCOPED_TRACE(colorterm ? "COLORTERM=truecolor" : "no COLORTERM");
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Describe("dumb", colorterm);
    pty.Start("/?", drive.Path(), true);
    EXPECT_EQ(pty.Status(true), 0);
    const std::string out = pty.Drain();
    EXPECT_NE(out.find("over and over."), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace wxowl
