// The title of a window that shows the run: what the show waits for, and while they last that
// it records and that it is muted ("WX-OWL - recording FILE - muted - press a key").
#pragma once

#include <string>

namespace wxowl {

// `recording`: the file being recorded, empty when none.
std::string WindowTitle(const std::string& recording, bool muted, bool ended, bool waitingForKey);

}  // namespace wxowl
