// The presenter: it shows the adapter only when what it shows has changed. After each frame it
// sleeps until the program's next change, looking by itself just after the program's delay
// ends (when the change is made) or woken when the program settles after a change it could not
// foresee (the adapter's wake, an event to the window's thread), or until the next blink step of
// a cursor or character on screen. A change is shown at once, or one refresh after the last
// frame where changes come faster than the display refreshes. Each frame copies the adapter's
// state and sends on only the parts that changed.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>

#include "display/screen_snapshot.h"
#include "hosts/window/canvas.h"
#include "vga/vga_view.h"

namespace wxowl {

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
