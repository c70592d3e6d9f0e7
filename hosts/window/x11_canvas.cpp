#include "hosts/window/x11_canvas.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <vector>

#include "hosts/window/x11_render_canvas.h"
#include "hosts/window/x11_shared.h"
#endif

namespace wxowl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Scales the picture here, straight into an image in shared memory, and has the server copy
// the changed rectangles of it into the window.
class ScalingCanvas final : public WindowCanvas {
 public:
  ScalingCanvas(SDL_Window* window, Display* display, Window xwindow, Visual* visual)
      : window_(window),
        display_(display),
        xwindow_(xwindow),
        visual_(visual),
        gc_(XCreateGC(display, xwindow, 0, nullptr)),
        segment_(display),
        reading_(display) {}
  ~ScalingCanvas() override {
    Release();
    XFreeGC(display_, gc_);
  }

  bool Open() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Allocate(w, h);
  }

  void Show(const ScreenSnapshot& snapshot, bool whole) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The pixels are written only once the server has read the last picture out of them.
    reading_.Finish();
    if (!image_ || w != image_->width || h != image_->height) {
      Release();
      if (!Allocate(w, h)) return;
      whole = true;
    }
    const int pw = snapshot.Width(), ph = snapshot.Height();
    whole = whole || !scaler_.LaidOut(pw, ph, w, h);
    auto* pixels = reinterpret_cast<uint32_t*>(image_->data);
    const int pitch = image_->bytes_per_line / 4;
    rects_.clear();
    if (whole) {
      scaler_.Layout(pw, ph, w, h);
      scaler_.Draw(snapshot.Source(), pixels, pitch);
      rects_.push_back({0, 0, w, h});
    } else {
      for (const FitRect& part : snapshot.Changes()) {
        const FitRect r = scaler_.DrawPart(snapshot.Source(), part, pixels, pitch);
        if (r.W > 0 && r.H > 0) rects_.push_back(r);
      }
    }
    if (rects_.empty()) return;
    // The last rectangle asks for a completion event: when it has come, the server has read
    // all of them (it handles one client's requests in order).
    for (size_t k = 0; k < rects_.size(); ++k) {
      const FitRect& r = rects_[k];
      XShmPutImage(display_, xwindow_, gc_, image_, r.X, r.Y, r.X, r.Y, unsigned(r.W), unsigned(r.H),
                   k + 1 == rects_.size());
    }
    reading_.Sent();
  }

  bool Sending() override { return reading_.Pending(); }

 private:
  bool Allocate(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    image_ = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, segment_.Info(), unsigned(w), unsigned(h));
    if (!image_) return false;
    if (!segment_.Attach(size_t(image_->bytes_per_line) * size_t(h))) {
      XDestroyImage(image_);
      image_ = nullptr;
      return false;
    }
    image_->data = segment_.Data();
    return true;
  }

  void Release() {
    if (!image_) return;
    reading_.Finish();
    segment_.Detach();
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }

  SDL_Window* window_;
  Display* display_;
  Window xwindow_;
  Visual* visual_;
  GC gc_;
  SharedSegment segment_;
  ServerReading reading_;
  XImage* image_ = nullptr;
  PictureScaler scaler_;
  std::vector<FitRect> rects_;
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window* window, X11Scaling scaling) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  if (!XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || attributes.depth != 24) return nullptr;
  const Visual* v = attributes.visual;
  if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return nullptr;
  if (scaling == X11Scaling::ByServer) return OpenX11RenderCanvas(window, display, info.info.x11.window, attributes.visual);
  auto canvas = std::make_unique<ScalingCanvas>(window, display, info.info.x11.window, attributes.visual);
  if (!canvas->Open()) return nullptr;
  return canvas;
}

#else

std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window*, X11Scaling) { return nullptr; }

#endif

}  // namespace wxowl
