// The window's picture on an X11 display without a graphics card to scale it, in memory shared
// with the server: scaled here into the window's pixels, or, where each picture row is shown by
// three window rows or more, scaled across into one row for each picture row, which the server
// repeats down the window (it fills the window rows that show a picture row with that row as
// the tile). The server is not waited for after each picture, as SDL's window surface does
// with a round trip: it says with an event when it has read the pixels, and the window thread
// takes that event when it next wakes, waiting only if the next picture comes first.
#pragma once

#include <SDL.h>

#include <memory>

#include "hosts/window/canvas.h"

namespace wxowl {

// Null where the window is not on X11 or the server cannot share memory with this process.
std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window* window);

}  // namespace wxowl
