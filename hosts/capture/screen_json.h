#pragma once

#include <string>

#include "vga/vga_view.h"

namespace wxowl {

// The final screen: mode, cursor, the text page decoded from code page 437, its attributes
// in hex, and the 256 colour registers.
std::string ScreenJson(const VgaView& video);

}  // namespace wxowl
