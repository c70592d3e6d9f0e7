// What wx-owl's own command line asks of it: its usage, its version, or the program. Only a
// first argument of exactly --help or --version is wx-owl's; a first -- is dropped, so that
// `wx-owl -- --help` hands --help to the program; every other command line is the program's.
#pragma once

#include <string>
#include <vector>

namespace wxowl {

enum class PlayerRequest { Play, Help, Version };

// From the arguments after the executable's name; `programWords` gets the program's.
PlayerRequest ReadPlayerCommandLine(const std::vector<std::string>& words, std::vector<std::string>& programWords);

// The usage, for --help.
extern const char kPlayerUsage[];

}  // namespace wxowl
