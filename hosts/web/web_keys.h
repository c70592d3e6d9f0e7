// The browser's names of the keys' places (KeyboardEvent.code) as PC keys.
#pragma once

#include <optional>
#include <string_view>

#include "machine/bios_keys.h"

namespace wxowl {

std::optional<PcKey> KeyOfCode(std::string_view code);

}  // namespace wxowl
