// What every executable takes from its own command line and environment for the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wxowl {

// The program's command line after its name, as DOS hands it over: the words joined by one
// space each. An empty word still stands for its space, so `"" /?` is the tail " /?".
std::string CommandTail(const std::vector<std::string>& words);

// The folder that stands for drive C: WXOWL_DRIVE_C, or the current folder when that is unset
// or empty.
std::string DriveFolderFromEnvironment();

}  // namespace wxowl
