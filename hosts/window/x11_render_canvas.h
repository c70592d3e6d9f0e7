// The picture at its own size in a pixmap in shared memory, scaled into the window by the X
// server (XRender, nearest dot): this process writes 256 KB for a changed graphics picture
// instead of the whole window's 1.2 MB, and the server copies no more than before.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <memory>

#include "hosts/window/canvas.h"
#include "hosts/window/server_sampling.h"

namespace wxowl {

// Null where the server has no XRender or no pixmaps in shared memory.
std::unique_ptr<WindowCanvas> OpenX11RenderCanvas(SDL_Window* window, Display* display, Window xwindow,
                                                  Visual* visual);

}  // namespace wxowl
