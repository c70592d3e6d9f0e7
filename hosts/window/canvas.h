// The window's picture. With a display that reports its refresh rate the picture goes to the
// renderer at its own size, which scales it (nearest dot, on the graphics card) and waits for
// the vertical retrace; without one (a virtual display) it is scaled here straight into the
// window's own surface, which costs least where there is no graphics card to help.
#pragma once

#include <SDL.h>

#include <memory>

#include "display/screen_fit.h"
#include "display/screen_snapshot.h"

namespace wxowl {

class WindowCanvas {
 public:
  virtual ~WindowCanvas() = default;
  // Shows the snapshot's picture in the window, in its 4:3 box on black.
  virtual void Show(ScreenSnapshot& snapshot) = 0;
};

// Null when neither way works.
std::unique_ptr<WindowCanvas> OpenCanvas(SDL_Window* window, bool vsync);

}  // namespace wxowl
