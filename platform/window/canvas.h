// The window's pixels: drawn whole by the presenter, then shown. With a display that reports
// its refresh rate the frame goes through the renderer and waits for the vertical retrace;
// without one (a virtual display) straight into the window's own surface, which costs least.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

class Canvas {
 public:
  virtual ~Canvas() = default;
  // The pixels (0x00RRGGBB, `pitch` pixels a row) of the frame to draw; false when the window
  // cannot be drawn on just now.
  virtual bool Begin(uint32_t*& pixels, int& pitch, int& width, int& height) = 0;
  virtual void Present() = 0;
};

// Null, with SDL's reason, when neither way works.
std::unique_ptr<Canvas> OpenCanvas(SDL_Window* window, bool vsync);
