// SDL's keys as the PC keys of the shared BIOS table.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "machine/bios_keys.h"

namespace wxowl {

// `modifiers` are SDL's KMOD_ bits.
std::optional<BiosKey> ToBiosKey(SDL_Keycode key, uint16_t modifiers);

}  // namespace wxowl
