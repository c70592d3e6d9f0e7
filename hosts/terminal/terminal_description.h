// What the terminal can do, as its description in the terminfo database says (read through
// ncurses' tinfo library), and what the show makes of it: the controls it may send, its
// colours, the symbols its font is sure to have, the strings its keys send.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_controls.h"

namespace wxowl {

struct TerminalDescription {
  // Whether the database has a description of the terminal. Without one (a terminal newer
  // than the database where the show runs, as over ssh), the rest is what terminals commonly
  // are: xterm's kin, with 256 colours.
  bool Known = false;
  // Whether it moves the cursor to a cell as CSI row ; column H: the show cannot be drawn
  // without that (and no description moves it otherwise but those of terminals long gone).
  bool Addressable = true;
  TerminalControls Controls;
  int Colours = 256;          // `colors`; 0 for none
  bool DirectColour = false;  // `RGB` or `Tc`: 24-bit colour
  // The key strings it defines that begin with Esc, by capability name ("kcuu1", "kf1", ...).
  std::vector<std::pair<std::string, std::string>> Keys;
};

// The description of terminal type `term` (TERM); null or empty is an unknown type.
TerminalDescription DescribeTerminal(const char* term);

// The colours to use: 24-bit where COLORTERM says so ("truecolor", "24bit") or the description
// does, else 256 or 16 as the description's `colors` has them (16 from 8 up: the bright eight
// as SGR 90 to 97), and without colours two tones.
ColourDepth ChooseColourDepth(const char* colorterm, const TerminalDescription& terminal);

// Whether the font is sure to have only the block symbols of code page 437, the half blocks
// and the full block (and not the quadrants and sextants of later Unicode): the consoles of
// the PC's systems (the Linux console among them) and the terminals of the VT family, told by
// a description with fewer than 256 colours. Emulators with larger fonts describe themselves
// with 256 colours or 24-bit colour.
bool OnlyHalfBlocks(const TerminalDescription& terminal);

}  // namespace wxowl
