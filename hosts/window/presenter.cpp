#include "hosts/window/presenter.h"

#include "display/vga_timing.h"

namespace wxowl {

WindowPresenter::WindowPresenter(std::unique_ptr<WindowCanvas> canvas, double refreshHz)
    : canvas_(std::move(canvas)),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / refreshHz))),
      start_(Clock::now()),
      deadline_(start_) {}

bool WindowPresenter::Frame(const VgaView& video) {
  const Clock::time_point now = Clock::now();
  deadline_ += period_;
  // After a stall, or a present that waited for the retrace, frames go on from now.
  if (deadline_ < now) deadline_ = now;
  // The blink phases follow the VGA's own 70 Hz frames, whatever the display's rate.
  const auto vgaFrame = uint64_t(std::chrono::duration<double>(now - start_).count() * kVgaFrameHz);
  if (!snapshot_.Take(video, vgaFrame) && !redraw_) return false;
  canvas_->Show(snapshot_);
  redraw_ = false;
  return true;
}

}  // namespace wxowl
