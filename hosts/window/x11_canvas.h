// The window's picture on an X11 display without a graphics card to scale it: scaled across
// here into shared memory, one row for each row of the picture, and repeated down the window
// by the server, which fills the window rows that show a picture row with that row as the
// tile. The server is not waited for after each picture, as SDL's window surface does with a
// round trip: it says with an event when it has read the rows, and the window thread takes
// that event when it next wakes, waiting only if the next picture comes first.
#pragma once

#include <SDL.h>

#include <memory>

#include "hosts/window/canvas.h"

namespace wxowl {

// Null where the window is not on X11 or the server cannot share memory with this process.
std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window* window);

}  // namespace wxowl
