// SKEW, the joke disk utility behind the /? switch.
#pragma once

#include "app/program.h"

namespace wxowl {

// Ends the program through ExitProgram.
void RunDefragmenter(Program& program);

}  // namespace wxowl
