// The real-time front-ends' settings from the environment: sound off or its volume,
// fullscreen, and the window's size.
#pragma once

#include <functional>
#include <string>

#include "hosts/session/front_end_args.h"

namespace wxowl {

// Reads WXOWL_SOUND, WXOWL_FULLSCREEN and WXOWL_WINDOW_SIZE through `variable` (getenv's
// answer: null when unset) into `args`; false with a one-line reason for a value it does not
// understand.
bool ReadPlayerSettings(const std::function<const char*(const char*)>& variable, FrontEndArgs& args,
                        std::string& error);

}  // namespace wxowl
