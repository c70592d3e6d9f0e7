// The presenter: on every frame of the display it copies the adapter's state and, when that
// differs from the frame before, draws the window anew. Most of the show changes only the
// colour registers, so they are part of the state compared; an unchanged screen costs one
// copy and one comparison a frame.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>

#include "vga/vga_view.h"
#include "hosts/window/canvas.h"
#include "display/screen_snapshot.h"

namespace wxowl {

class WindowPresenter {
 public:
  using Clock = std::chrono::steady_clock;

  WindowPresenter(std::unique_ptr<WindowCanvas> canvas, double refreshHz);

  // When the next frame is due.
  Clock::time_point Deadline() const { return deadline_; }
  // Shows the adapter if it has changed since the last frame drawn; true when it drew.
  bool Frame(const VgaView& video);
  // The window was resized or uncovered: the next frame draws even if nothing changed.
  void Redraw() { redraw_ = true; }
  ScreenSnapshot& Snapshot() { return snapshot_; }

 private:
  std::unique_ptr<WindowCanvas> canvas_;
  const Clock::duration period_;
  const Clock::time_point start_;
  Clock::time_point deadline_;
  ScreenSnapshot snapshot_;
  bool redraw_ = true;
};

}  // namespace wxowl
