// The window's picture. With a display that reports its refresh rate the picture goes to the
// renderer at its own size, which scales it (nearest dot, on the graphics card) and waits for
// the vertical retrace; without one (a virtual display) it is scaled here straight into
// memory shared with the X server (x11_canvas.h) or, elsewhere, the window's own surface,
// which costs least where there is no graphics card to help. Either way only the parts of the
// picture that changed are sent on.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "display/window_presenter.h"

namespace wxowl {

// Null, with SDL's reason in `why`, when neither way works.
std::unique_ptr<WindowCanvas> OpenCanvas(SDL_Window* window, bool vsync, std::string& why);

}  // namespace wxowl
