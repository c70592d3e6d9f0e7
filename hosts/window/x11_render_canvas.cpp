#include "hosts/window/x11_render_canvas.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cstring>

#include "hosts/window/x11_shared.h"

namespace wxowl {

namespace {

// Where the server samples window pixel x (counted from the box's edge), in 16.16: the
// transform of the pixel's centre, one unit less, as pixman takes it for the nearest dot;
// give or take one unit for its rounding of the centre's half.
bool SamplesLikeTheScaler(int source, int shown, int32_t scale, int32_t margin) {
  for (int x = 0; x < shown; ++x) {
    const int64_t at = int64_t(scale) * x + margin;
    const int64_t want = int64_t(x) * source / shown;
    if (((at - 1) >> 16) != want || ((at + 1) >> 16) != want) return false;
  }
  return true;
}

// The first window pixel (from the box's edge) that shows source dot s, as PictureScaler
// lays it out: pixel x shows dot x * source / shown.
int FirstShown(int s, int source, int shown) { return int((int64_t(s) * shown + source - 1) / source); }

// The largest picture: the text mode's 720x400 dots; a graphics picture uses its top left.
constexpr int kPitch = 720, kRows = 400;

class RenderCanvas final : public WindowCanvas {
 public:
  RenderCanvas(SDL_Window* window, Display* display, Window xwindow, Visual* visual)
      : window_(window), display_(display), xwindow_(xwindow), visual_(visual), segment_(display), reading_(display) {}
  ~RenderCanvas() override {
    reading_.Finish();
    if (windowPicture_) XRenderFreePicture(display_, windowPicture_);
    if (picture_) XRenderFreePicture(display_, picture_);
    if (pixmap_) XFreePixmap(display_, pixmap_);
    if (marker_) XFreePixmap(display_, marker_);
    if (gc_) XFreeGC(display_, gc_);
    if (markerImage_) {
      markerImage_->data = nullptr;
      XDestroyImage(markerImage_);
    }
    segment_.Detach();
  }

  bool Open() {
    int major = 0, minor = 0, event = 0, error = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display_, &major, &minor, &pixmaps) || !pixmaps || XShmPixmapFormat(display_) != ZPixmap)
      return false;
    if (!XRenderQueryExtension(display_, &event, &error)) return false;
    XRenderPictFormat* windowFormat = XRenderFindVisualFormat(display_, visual_);
    XRenderPictFormat* pictureFormat = XRenderFindStandardFormat(display_, PictStandardRGB24);
    if (!windowFormat || !pictureFormat || !segment_.Attach(size_t(kPitch) * kRows * 4)) return false;
    pixmap_ = XShmCreatePixmap(display_, xwindow_, segment_.Data(), segment_.Info(), kPitch, kRows, 24);
    picture_ = XRenderCreatePicture(display_, pixmap_, pictureFormat, 0, nullptr);
    XRenderSetPictureFilter(display_, picture_, FilterNearest, nullptr, 0);
    windowPicture_ = XRenderCreatePicture(display_, xwindow_, windowFormat, 0, nullptr);
    // The last request of a picture puts one dot of the segment into a pixmap of its own,
    // only to have the completion event that says the server is done with the segment.
    marker_ = XCreatePixmap(display_, xwindow_, 1, 1, 24);
    gc_ = XCreateGC(display_, marker_, 0, nullptr);
    markerImage_ = XShmCreateImage(display_, visual_, 24, ZPixmap, segment_.Data(), segment_.Info(), 1, 1);
    return markerImage_ != nullptr;
  }

  void Show(const ScreenSnapshot& snapshot, bool whole) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The pixels are written only once the server has read the last picture out of them.
    reading_.Finish();
    const int pw = snapshot.Width(), ph = snapshot.Height();
    if (pw > kPitch || ph > kRows) return;
    if (pw != pw_ || ph != ph_ || w != w_ || h != h_) {
      Layout(pw, ph, w, h);
      whole = true;
    }
    if (box_.W <= 0 || box_.H <= 0) return;
    const PictureSource source = snapshot.Source();
    if (whole) {
      Copy(source, {0, 0, pw, ph});
      FillBorders();
      Composite({0, 0, box_.W, box_.H});
    } else {
      if (snapshot.Changes().empty()) return;
      for (const FitRect& part : snapshot.Changes()) {
        Copy(source, part);
        Composite(Shown(part));
      }
    }
    XShmPutImage(display_, marker_, gc_, markerImage_, 0, 0, 0, 0, 1, 1, True);
    reading_.Sent();
  }

  bool Sending() override { return reading_.Pending(); }

 private:
  void Layout(int pw, int ph, int w, int h) {
    pw_ = pw;
    ph_ = ph;
    w_ = w;
    h_ = h;
    box_ = FitPicture(w, h, pw);
    if (box_.W <= 0 || box_.H <= 0) return;
    across_ = ChooseServerSampling(pw, box_.W);
    down_ = ChooseServerSampling(ph, box_.H);
    XTransform t{};
    t.matrix[0][0] = across_.Scale;
    t.matrix[0][2] = across_.Offset;
    t.matrix[1][1] = down_.Scale;
    t.matrix[1][2] = down_.Offset;
    t.matrix[2][2] = 1 << 16;
    XRenderSetPictureTransform(display_, picture_, &t);
  }

  // The picture's part into the segment, as 0x00RRGGBB.
  void Copy(PictureSource source, FitRect part) {
    auto* pixels = reinterpret_cast<uint32_t*>(segment_.Data());
    for (int y = part.Y; y < part.Y + part.H; ++y) {
      uint32_t* to = pixels + size_t(y) * kPitch + size_t(part.X);
      const size_t at = size_t(y) * size_t(pw_) + size_t(part.X);
      if (source.Dots) {
        std::memcpy(to, source.Dots + at, size_t(part.W) * 4);
      } else {
        const uint8_t* numbers = source.Numbers + at;
        for (int x = 0; x < part.W; ++x) to[x] = source.Colours[numbers[x]];
      }
    }
  }

  // The box's pixels (from its corner) that show the part; where the server's sampling is
  // not exactly the scaler's, one pixel more around it, which shows what the segment holds.
  FitRect Shown(FitRect part) const {
    int x0 = FirstShown(part.X, pw_, box_.W), x1 = FirstShown(part.X + part.W, pw_, box_.W);
    int y0 = FirstShown(part.Y, ph_, box_.H), y1 = FirstShown(part.Y + part.H, ph_, box_.H);
    if (!across_.Exact) x0 = std::max(0, x0 - 1), x1 = std::min(box_.W, x1 + 1);
    if (!down_.Exact) y0 = std::max(0, y0 - 1), y1 = std::min(box_.H, y1 + 1);
    return {x0, y0, x1 - x0, y1 - y0};
  }

  void Composite(FitRect r) {
    if (r.W <= 0 || r.H <= 0) return;
    XRenderComposite(display_, PictOpSrc, picture_, None, windowPicture_, r.X, r.Y, 0, 0, box_.X + r.X,
                     box_.Y + r.Y, unsigned(r.W), unsigned(r.H));
  }

  void FillBorders() {
    const auto channel = [](int shift) { return uint16_t(((kBorderColour >> shift) & 0xFF) * 0x101); };
    const XRenderColor border{channel(16), channel(8), channel(0), 0xFFFF};
    const FitRect strips[] = {{0, 0, w_, box_.Y},
                              {0, box_.Y + box_.H, w_, h_ - box_.Y - box_.H},
                              {0, box_.Y, box_.X, box_.H},
                              {box_.X + box_.W, box_.Y, w_ - box_.X - box_.W, box_.H}};
    for (const FitRect& s : strips)
      if (s.W > 0 && s.H > 0)
        XRenderFillRectangle(display_, PictOpSrc, windowPicture_, &border, s.X, s.Y, unsigned(s.W), unsigned(s.H));
  }

  SDL_Window* window_;
  Display* display_;
  Window xwindow_;
  Visual* visual_;
  SharedSegment segment_;
  ServerReading reading_;
  Pixmap pixmap_ = 0, marker_ = 0;
  Picture picture_ = 0, windowPicture_ = 0;
  GC gc_ = nullptr;
  XImage* markerImage_ = nullptr;
  int pw_ = 0, ph_ = 0, w_ = 0, h_ = 0;
  FitRect box_;
  ServerSampling across_, down_;
};

}  // namespace

ServerSampling ChooseServerSampling(int source, int shown) {
  // The scale rounded either way, and the sampling point a little past each pixel's left
  // edge: the first that the 16.16 arithmetic carries to the scaler's dot at every pixel.
  const int64_t exact = (int64_t(source) << 16) / shown;
  const int32_t half = int32_t(std::max<int64_t>(2, (int64_t(1) << 16) / shown / 2));
  for (const int64_t scale : {exact, exact + 1})
    for (const int32_t margin : {half, 2, 8, 32, 128})
      if (SamplesLikeTheScaler(source, shown, int32_t(scale), margin))
        return {int32_t(scale), margin + 1 - int32_t(scale / 2), true};
  // No exact setting (a window of an odd size): the nearest scale, sampled a little past the
  // left edge; a dot's edge may then fall one window pixel off the scaler's.
  const int64_t nearest = ((int64_t(source) << 17) / shown + 1) / 2;
  return {int32_t(nearest), half + 1 - int32_t(nearest / 2), false};
}

std::unique_ptr<WindowCanvas> OpenX11RenderCanvas(SDL_Window* window, Display* display, Window xwindow,
                                                  Visual* visual) {
  auto canvas = std::make_unique<RenderCanvas>(window, display, xwindow, visual);
  if (!canvas->Open()) return nullptr;
  return canvas;
}

}  // namespace wxowl
