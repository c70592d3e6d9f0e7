#include "hosts/window/x11_canvas.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <vector>
#endif

namespace wxowl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

class X11Canvas final : public WindowCanvas {
 public:
  X11Canvas(SDL_Window* window, Display* display, Window xwindow, Visual* visual)
      : window_(window),
        display_(display),
        xwindow_(xwindow),
        visual_(visual),
        gc_(XCreateGC(display, xwindow, 0, nullptr)),
        completion_(XShmGetEventBase(display) + ShmCompletion) {
    XSetForeground(display, gc_, kBorderColour);
  }
  ~X11Canvas() override {
    Release();
    XFreeGC(display_, gc_);
  }

  // Lays the window out for a graphics picture, which tells whether the server takes the memory.
  bool Open() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Allocate(320, 200, w, h);
  }

  void Show(const ScreenSnapshot& snapshot, bool whole) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int sw = snapshot.Width(), sh = snapshot.Height();
    // The pixels are written only once the server has read the last picture out of them.
    if (Sending()) XSync(display_, False);
    if (!image_ || !scaler_.LaidOut(sw, sh, w, h)) {
      Release();
      if (!Allocate(sw, sh, w, h)) return;
      whole = true;
    }
    if (rowGcs_.empty()) {
      ShowWindowRows(snapshot, whole, w, h);
    } else {
      ShowPictureRows(snapshot, whole, w, h);
    }
    XFlush(display_);
  }

  bool Sending() override {
    if (!sending_) return false;
    // One read of what has come on the connection, without waiting; then the completions at
    // the head of the queue are taken out of it (SDL has no use for them), so that the queue
    // is left empty when no input has come. Xlib's own searches of the queue would read the
    // connection two or three times more each.
    if (LastKnownRequestProcessed(display_) < sentRequest_) XEventsQueued(display_, QueuedAfterReading);
    XEvent event;
    while (XEventsQueued(display_, QueuedAlready) > 0 && (XPeekEvent(display_, &event), event.type == completion_))
      XNextEvent(display_, &event);
    sending_ = LastKnownRequestProcessed(display_) < sentRequest_;
    return sending_;
  }

 private:
  // A picture row shown by this many window rows or more is repeated down them by the server;
  // below that, its handling of a request for every picture row costs it more than the copies
  // of the rows cost this process.
  static constexpr int kServerRepeats = 3;

  // The window's pixels scaled here, the changed rectangles put one by one; the last asks for
  // the completion event (the server handles one client's requests in order).
  void ShowWindowRows(const ScreenSnapshot& snapshot, bool whole, int w, int h) {
    ScaleSnapshot(scaler_, snapshot, whole, w, h, reinterpret_cast<uint32_t*>(image_->data),
                  image_->bytes_per_line / 4, drawn_);
    for (size_t k = 0; k < drawn_.size(); ++k) {
      const FitRect& r = drawn_[k];
      XShmPutImage(display_, xwindow_, gc_, image_, r.X, r.Y, r.X, r.Y, unsigned(r.W), unsigned(r.H),
                   k + 1 == drawn_.size());
    }
    if (drawn_.empty()) return;
    sentRequest_ = NextRequest(display_) - 1;
    sending_ = true;
  }

  // The picture scaled across here, each changed picture row's window rows one fill with
  // that row as the tile.
  void ShowPictureRows(const ScreenSnapshot& snapshot, bool whole, int w, int h) {
    const int sw = snapshot.Width(), sh = snapshot.Height();
    auto* const rows = reinterpret_cast<uint32_t*>(image_->data);
    const int pitch = image_->bytes_per_line / 4;
    const std::vector<FitRect> all{{0, 0, sw, sh}};
    const std::vector<FitRect>& parts = whole ? all : snapshot.Changes();
    if (parts.empty()) return;
    if (whole) FillBorders(w, h);
    int top = sh, bottom = 0;
    for (const FitRect& part : parts) {
      scaler_.DrawAcross(snapshot.Source(), part, rows, pitch);
      top = std::min(top, part.Y);
      bottom = std::max(bottom, part.Y + part.H);
    }
    for (int sy = top; sy < bottom; ++sy) {
      fills_.clear();
      for (const FitRect& part : parts) {
        if (sy < part.Y || sy >= part.Y + part.H) continue;
        const FitRect r = scaler_.Shown({part.X, sy, part.W, 1});
        if (r.W > 0 && r.H > 0) fills_.push_back({short(r.X), short(r.Y), (unsigned short)(r.W), (unsigned short)(r.H)});
      }
      if (!fills_.empty()) XFillRectangles(display_, xwindow_, rowGcs_[size_t(sy)], fills_.data(), int(fills_.size()));
    }
    // One dot of a row put after the fills, as the window already shows it, asks for the
    // completion event: when it has come, the server has read every row.
    const FitRect dot = scaler_.Shown({0, dotRow_, 1, 1});
    if (dot.W <= 0 || dot.H <= 0) return;
    XShmPutImage(display_, xwindow_, gc_, image_, 0, dotRow_, dot.X, dot.Y, 1, 1, True);
    sentRequest_ = NextRequest(display_) - 1;
    sending_ = true;
  }

  // Memory shared with the server: the window's pixels, or where the server repeats the rows,
  // the picture scaled across, one row of the box's width for each picture row, each row a
  // pixmap of the server's that tiles the fill of the window rows showing it. The server then
  // copies each window row from a row it has just read, and this process writes a picture row
  // once, however many window rows show it.
  bool Allocate(int sw, int sh, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    scaler_.Layout(sw, sh, w, h);
    const bool repeated = scaler_.Box().H >= kServerRepeats * sh;
    const int across = repeated ? scaler_.Box().W : w, down = repeated ? sh : h;
    image_ = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, &shm_, unsigned(across), unsigned(down));
    if (!image_) return false;
    shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(down), IPC_CREAT | 0600);
    if (shm_.shmid < 0) {
      XDestroyImage(image_);
      image_ = nullptr;
      return false;
    }
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    // A server on another machine refuses the segment with an error, which would otherwise
    // end the program: it is caught here, and the window falls back to SDL's own way.
    attachFailed_ = false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
      attachFailed_ = true;
      return 0;
    });
    bool attached = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &shm_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    attached = attached && !attachFailed_;
    // Gone from the system once both sides have let go of it, even after a crash.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
      return false;
    }
    if (!repeated) return true;
    XGCValues tiled;
    tiled.fill_style = FillTiled;
    tiled.ts_x_origin = scaler_.Box().X;
    tiled.ts_y_origin = 0;
    for (int sy = 0; sy < sh; ++sy) {
      const Pixmap row = XShmCreatePixmap(display_, xwindow_, image_->data + size_t(sy) * size_t(image_->bytes_per_line),
                                          &shm_, unsigned(across), 1, 24);
      tiled.tile = row;
      rowGcs_.push_back(
          XCreateGC(display_, xwindow_, GCFillStyle | GCTile | GCTileStipXOrigin | GCTileStipYOrigin, &tiled));
      // The GC holds the pixmap, which needs no name of its own.
      XFreePixmap(display_, row);
    }
    // The completion's dot comes from the first row that some window row shows.
    dotRow_ = 0;
    while (dotRow_ + 1 < sh && scaler_.Shown({0, dotRow_, 1, 1}).H <= 0) ++dotRow_;
    return true;
  }

  void Release() {
    if (!image_) return;
    for (const GC gc : rowGcs_) XFreeGC(display_, gc);
    rowGcs_.clear();
    XShmDetach(display_, &shm_);
    XSync(display_, False);
    sending_ = false;
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }

  // The window around the picture's box, in the border colour.
  void FillBorders(int w, int h) {
    const FitRect& box = scaler_.Box();
    fills_.clear();
    const auto add = [&](int x, int y, int bw, int bh) {
      if (bw > 0 && bh > 0) fills_.push_back({short(x), short(y), (unsigned short)(bw), (unsigned short)(bh)});
    };
    if (box.W <= 0 || box.H <= 0) {
      add(0, 0, w, h);
    } else {
      add(0, 0, w, box.Y);
      add(0, box.Y + box.H, w, h - box.Y - box.H);
      add(0, box.Y, box.X, box.H);
      add(box.X + box.W, box.Y, w - box.X - box.W, box.H);
    }
    if (!fills_.empty()) XFillRectangles(display_, xwindow_, gc_, fills_.data(), int(fills_.size()));
  }

  SDL_Window* window_;
  Display* display_;
  Window xwindow_;
  Visual* visual_;
  GC gc_;  // the puts, and the borders' colour
  const int completion_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  std::vector<GC> rowGcs_;  // a GC tiled with each picture row, where the server repeats them
  int dotRow_ = 0;
  PictureScaler scaler_;
  std::vector<XRectangle> fills_;
  std::vector<FitRect> drawn_;
  unsigned long sentRequest_ = 0;  // the last request that reads the pixels
  bool sending_ = false;           // and the server may not have handled it yet
  static inline bool attachFailed_ = false;
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  // The rows are pixmaps in the shared memory.
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(display, &major, &minor, &pixmaps) || !pixmaps || XShmPixmapFormat(display) != ZPixmap)
    return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || attributes.depth != 24) return nullptr;
  const Visual* v = attributes.visual;
  if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return nullptr;
  auto canvas = std::make_unique<X11Canvas>(window, display, info.info.x11.window, attributes.visual);
  if (!canvas->Open()) return nullptr;
  return canvas;
}

#else

std::unique_ptr<WindowCanvas> OpenX11Canvas(SDL_Window*) { return nullptr; }

#endif

}  // namespace wxowl
