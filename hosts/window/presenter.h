// The presenter: it shows the adapter only when what it shows has changed. While the program
// keeps changing the picture, it looks at every refresh of the display; after a few quiet
// refreshes it sleeps until a change wakes it (the adapter's wake, an event to the window's
// thread), shown at the next refresh, or until the next blink step of a cursor or character
// on screen. Each frame copies the adapter's state and sends on only the parts that changed.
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
  // The adapter has changed (its wake has come): a frame is due at the next refresh.
  void Changed();
  // The window was resized or uncovered: the next frame draws all of it.
  void Redraw();
  // Shows the adapter if it has changed since the last frame drawn; true when it drew.
  bool Frame(const VgaView& video);
  const ScreenSnapshot& Snapshot() const { return snapshot_; }
  // Whether the display server may still be reading the last frame (WindowCanvas::Sending).
  bool Sending() { return canvas_->Sending(); }

 private:
  // The first refresh of the display after `t`.
  Clock::time_point NextRefresh(Clock::time_point t) const;

  // Quiet refreshes before the presenter sleeps: longer than the show's usual 25 ms between
  // changes, so that an animation costs no wake from the program thread.
  static constexpr int kQuietFrames = 3;

  std::unique_ptr<WindowCanvas> canvas_;
  const Clock::duration period_;
  const Clock::time_point start_;
  Clock::time_point due_;    // a change or a redraw waits for this refresh, or max()
  Clock::time_point blink_;  // the next blink step on screen, or max()
  ScreenSnapshot snapshot_;
  bool redraw_ = true;
  int quietFrames_ = 0;
};

}  // namespace wxowl
