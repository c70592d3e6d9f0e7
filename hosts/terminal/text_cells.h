// The 80x25 text page as terminal cells: code page 437 as Unicode, each cell in the colours
// its attribute selects through the colour registers as they are at this moment.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/terminal/cell_screen.h"
#include "vga/vga_view.h"

namespace wxowl {

// One text cell; `textColours` holds the 16 colours of PackTextColours, `blinkOn` is the blink
// phase of characters with attribute bit 7.
TerminalCell TextCell(uint8_t code, uint8_t attribute, const uint32_t* textColours, bool blinkOn, ColourDepth depth);

// Writes the page into the screen's next frame from the top-left corner, as much as fits; the
// cells around it stay as they are. `page` holds 4,000 bytes.
void DrawTextPage(const uint8_t* page, const uint32_t* textColours, bool blinkOn, CellScreen& screen);

// The cursor as the terminal's own: where the adapter shows it, when it shows it and the cell
// is on the terminal; a block when it covers most of the cell, else an underline.
TerminalCursor TextCursor(const VgaView& video, int columns, int rows);

// The page written out for a terminal's main screen as the program leaves it: the rows that
// fit, each without its trailing blanks, black shown as the terminal's own background and the
// text mode's grey on it as the terminal's own foreground. Ends with the colours reset and the
// cursor on the program's cursor cell (or the last row).
std::string FinalPage(const uint8_t* page, const uint32_t* textColours, ColourDepth depth, int columns, int rows,
                      int cursorColumn, int cursorRow);

}  // namespace wxowl
