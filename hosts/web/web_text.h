// The text page as text, for the page's copy of the screen that screen readers announce.
#pragma once

#include <string>

#include "vga/vga_view.h"

namespace wxowl {

// The 25 rows of the text page as UTF-8 (code page 437 as Unicode), one line a row without
// its trailing spaces, joined by '\n'; a cell drawn in its own background colour, which shows
// nothing, counts as a space. Empty in the graphics mode.
std::string ScreenText(const VgaView& video);

}  // namespace wxowl
