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
#include <vector>

#include "display/screen_fit.h"
#include "display/screen_snapshot.h"

namespace wxowl {

class WindowCanvas {
 public:
  virtual ~WindowCanvas() = default;
  // Shows the snapshot's picture in the window, in its 4:3 box on the border colour: the
  // parts it changed, or all of it when `whole` (the window was resized or uncovered).
  virtual void Show(const ScreenSnapshot& snapshot, bool whole) = 0;
  // Whether the display server may still be reading the last picture shown; looks without
  // waiting. While it is, the window thread need not watch the connection until its next frame.
  virtual bool Sending() { return false; }
};

// Scales the snapshot into a window's pixels (width x height, rows of `pitch`): the whole
// window when `whole` or when the scaler was laid out for other sizes, else only the parts the
// snapshot changed. `drawn` gets the window rectangles written; true when that was all of it.
bool ScaleSnapshot(PictureScaler& scaler, const ScreenSnapshot& snapshot, bool whole, int width, int height,
                   uint32_t* pixels, int pitch, std::vector<FitRect>& drawn);

// Null, with SDL's reason in `why`, when neither way works.
std::unique_ptr<WindowCanvas> OpenCanvas(SDL_Window* window, bool vsync, std::string& why);

}  // namespace wxowl
