#include "display/window_presenter.h"

#include <algorithm>

#include "display/vga_timing.h"

namespace wxowl {

bool ScaleSnapshot(PictureScaler& scaler, const ScreenSnapshot& snapshot, bool whole, int width, int height,
                   uint32_t* pixels, int pitch, std::vector<FitRect>& drawn) {
  const int w = snapshot.Width(), h = snapshot.Height();
  drawn.clear();
  // A new picture size or window size starts from a blank window.
  if (whole || !scaler.LaidOut(w, h, width, height)) {
    scaler.Layout(w, h, width, height);
    scaler.Draw(snapshot.Source(), pixels, pitch);
    drawn.push_back({0, 0, width, height});
    return true;
  }
  for (const FitRect& part : snapshot.Changes()) {
    const FitRect r = scaler.DrawPart(snapshot.Source(), part, pixels, pitch);
    if (r.W > 0 && r.H > 0) drawn.push_back(r);
  }
  return false;
}

WindowPresenter::WindowPresenter(std::unique_ptr<WindowCanvas> canvas, double refreshHz)
    : canvas_(std::move(canvas)),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / refreshHz))),
      start_(Clock::now()),
      due_(start_),
      blink_(Clock::time_point::max()),
      next_(start_) {}

WindowPresenter::Clock::time_point WindowPresenter::Deadline() const { return std::min(due_, blink_); }

void WindowPresenter::Changed() { due_ = std::min(due_, next_); }

void WindowPresenter::Redraw() {
  redraw_ = true;
  Changed();
}

bool WindowPresenter::Frame(const VgaView& video) {
  const Clock::time_point now = Clock::now();
  // The blink phases follow the VGA's own 70 Hz frames, whatever the display's rate.
  const uint64_t vgaFrame = VgaFrameAt(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_).count());
  const bool changed = video.TakeChanged();
  bool drawn = false;
  if (changed || redraw_ || now >= blink_) {
    drawn = snapshot_.Take(video, vgaFrame) || redraw_;
    if (drawn) canvas_->Show(snapshot_, redraw_);
    redraw_ = false;
    const uint64_t blinkFrame = snapshot_.NextBlinkFrame(vgaFrame);
    blink_ = blinkFrame == UINT64_MAX ? Clock::time_point::max()
                                      : start_ + std::chrono::nanoseconds(VgaFrameStartNs(blinkFrame));
  }
  // The presenter sleeps until the program's next change (just after its delay, or at its
  // wake); a change that came during this look is shown a refresh after it. A frame that drew
  // nothing leaves the refresh free for the next change.
  if (drawn) next_ = now + period_;
  due_ = video.SleepUntilChanged(next_);
  return drawn;
}

}  // namespace wxowl
