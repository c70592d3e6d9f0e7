// Console text written into the text page at the BIOS cursor: wrapping after column 80 and
// scrolling below row 25, the new row blank in the console attribute.
#pragma once

#include <cstdint>

#include "vga/vga_adapter.h"

namespace wxowl {

void ConsolePutChar(VgaAdapter& video, uint8_t character, uint8_t attribute);
void ConsoleNewLine(VgaAdapter& video, uint8_t attribute);
void ConsoleClear(VgaAdapter& video, uint8_t attribute);

}  // namespace wxowl
