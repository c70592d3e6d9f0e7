// Whether there is a graphical desktop to open a window on.
#pragma once

namespace wxowl {

// True when the session names a display for windows (on POSIX systems DISPLAY or
// WAYLAND_DISPLAY, set and not empty). Whether its server answers is found when a window opens.
bool HasDesktop();

}  // namespace wxowl
