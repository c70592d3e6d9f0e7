// What a player's own command line asks of it: its usage, its version, or the program. Only
// a first argument of exactly --help or --version is the player's; a first -- is dropped, so
// that `wx-owl -- --help` hands --help to the program; every other command line is the
// program's. wx-owl and wx-owl.exe read it alike; each has a usage of its own.
#pragma once

#include <string>
#include <vector>

namespace wxowl {

enum class PlayerRequest { Play, Help, Version };

// From the arguments after the executable's name; `programWords` gets the program's.
PlayerRequest ReadPlayerCommandLine(const std::vector<std::string>& words, std::vector<std::string>& programWords);

}  // namespace wxowl
