// wx-owl in a Windows window.
#pragma once

#include <string>

#include "hosts/session/front_end_args.h"

namespace wxowl {

// Returns the program's exit status, or kNoWindow when no window can open, saying why in
// `whyNot`.
constexpr int kNoWindow = -1;
int RunWindowsFrontEnd(const FrontEndArgs& args, std::string& whyNot);

}  // namespace wxowl
