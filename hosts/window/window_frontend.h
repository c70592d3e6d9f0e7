// wx-owl in a window (SDL2 over X11).
#pragma once

#include <string>

#include "hosts/session/front_end_args.h"

namespace wxowl {

// Returns the program's exit status, or kNoWindow when no window can open, saying why in
// `whyNot`, so that wx-owl can fall back to the terminal.
constexpr int kNoWindow = -1;
int RunWindowFrontEnd(const FrontEndArgs& args, std::string& whyNot);

}  // namespace wxowl
