// A window's presenter: it shows the adapter only when what it shows has changed. After each
// frame it sleeps until the program's next change, looking by itself just after the program's
// delay ends (when the change is made) or woken when the program settles after a change it
// could not foresee (the adapter's wake, an event to the window's thread), or until the next
// blink step of a cursor or character on screen. A change is shown at once, or one refresh
// after the last frame where changes come faster than the display refreshes. Each frame copies
// the adapter's state and sends on only the parts that changed, to the window system's canvas.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "display/screen_fit.h"
#include "display/screen_snapshot.h"
#include "vga/vga_view.h"

namespace wxowl {

// Where a window's presenter puts the picture: the window system's own drawing surface.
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

class WindowPresenter {
 public:
  using Clock = std::chrono::steady_clock;

  WindowPresenter(std::unique_ptr<WindowCanvas> canvas, double refreshHz);

  // When the next frame is due: Clock::time_point::max() while nothing is waiting to be shown.
  Clock::time_point Deadline() const;
  // The adapter has changed (its wake has come): a frame is due now, or a refresh after the
  // last one.
  void Changed();
  // The window was resized or uncovered: the next frame draws all of it.
  void Redraw();
  // Shows the adapter if it has changed since the last frame drawn; true when it drew.
  bool Frame(const VgaView& video);
  const ScreenSnapshot& Snapshot() const { return snapshot_; }
  // Whether the display server may still be reading the last frame (WindowCanvas::Sending).
  bool Sending() { return canvas_->Sending(); }

 private:
  std::unique_ptr<WindowCanvas> canvas_;
  const Clock::duration period_;
  const Clock::time_point start_;
  Clock::time_point due_;    // a change or a redraw waits for this moment, or max()
  Clock::time_point blink_;  // the next blink step on screen, or max()
  Clock::time_point next_;   // a refresh after the last frame: the soonest the next may come
  ScreenSnapshot snapshot_;
  bool redraw_ = true;
};

}  // namespace wxowl
