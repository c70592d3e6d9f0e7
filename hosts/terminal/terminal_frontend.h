// wx-owl in a terminal.
#pragma once

#include "hosts/session/front_end_args.h"

namespace wxowl {

// Returns the program's exit status. Without a terminal on standard input and output it
// writes console text as a plain stream and ends the show at its first mode switch with a
// one-line note (status 1) that says why, and that the terminal was `asked` for by name.
int RunTerminalFrontEnd(const FrontEndArgs& args, bool asked);

}  // namespace wxowl
