// The window's picture on an X11 display without a graphics card to scale it. Where the
// server has XRender and pixmaps in shared memory, the picture goes there at its own size and
// the server scales it into the window (x11_render_canvas.cpp); elsewhere it is scaled here
// into a shared-memory image that the server copies (x11_canvas.cpp).
#pragma once

#include <SDL.h>

#include <memory>

#include "hosts/window/canvas.h"

namespace wxowl {

enum class X11Scaling { ByServer, Here };

// Null where the window is not on X11 or the server cannot share memory with this process
// (or, for ByServer, has no XRender or shared pixmaps).
std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window* window, X11Scaling scaling);

}  // namespace wxowl
