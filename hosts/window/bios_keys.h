// Keys as the PC's BIOS reports them: a character as its code, a key without a character as 0
// and its scan code; Shift, Ctrl and Alt alone report nothing. US layout, as the BIOS has it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace wxowl {

struct BiosKey {
  uint8_t Code = 0;
  uint8_t Scan = 0;  // with Code 0 only
};

std::optional<BiosKey> ToBiosKey(SDL_Keycode key, uint16_t modifiers);

}  // namespace wxowl
