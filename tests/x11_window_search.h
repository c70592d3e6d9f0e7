// Finds a top-level window of a test's X server by its title, for the window tests and the
// window benchmark.
#pragma once

#include <X11/Xlib.h>

namespace wxowl {

// The first window under `from` (depth first) whose title starts with `title`; 0 for none.
// A prefix, because the window's title says more while it waits or has ended.
Window FindWindowByTitle(Display* x, Window from, const char* title);

}  // namespace wxowl
