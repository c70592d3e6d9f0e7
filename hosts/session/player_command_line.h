// What a player's own command line asks of it: its usage, its version, or the program. Only
// a first argument of exactly --help or --version is the player's; a first -- is dropped, so
// that `wx-owl -- --help` hands --help to the program; every other command line is the
// program's. wx-owl and wx-owl.exe read it alike; each has a usage of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wxowl {

// From the arguments after the executable's name: a first --help or --version is answered on
// standard output (the usage given, or the version) and the status to end with is returned;
// for any other command line, nothing is returned and `programWords` gets the program's.
std::optional<int> AnswerPlayerCommandLine(const std::vector<std::string>& words, const char* usage,
                                           std::vector<std::string>& programWords);

}  // namespace wxowl
