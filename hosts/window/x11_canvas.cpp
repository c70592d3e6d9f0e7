#include "hosts/window/x11_canvas.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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
        completion_(XShmGetEventBase(display) + ShmCompletion) {}
  ~X11Canvas() override {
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
    if (Sending()) XSync(display_, False);
    if (!image_ || w != image_->width || h != image_->height) {
      Release();
      if (!Allocate(w, h)) return;
      whole = true;
    }
    ScaleSnapshot(scaler_, snapshot, whole, w, h, reinterpret_cast<uint32_t*>(image_->data),
                  image_->bytes_per_line / 4, rects_);
    if (rects_.empty()) return;
    // The last rectangle asks for a completion event: when it has come, the server has read
    // all of them (it handles one client's requests in order).
    for (size_t k = 0; k < rects_.size(); ++k) {
      const FitRect& r = rects_[k];
      XShmPutImage(display_, xwindow_, gc_, image_, r.X, r.Y, r.X, r.Y, unsigned(r.W), unsigned(r.H),
                   k + 1 == rects_.size());
    }
    sentRequest_ = NextRequest(display_) - 1;
    sending_ = true;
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
  bool Allocate(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    image_ = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, &shm_, unsigned(w), unsigned(h));
    if (!image_) return false;
    shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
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
    return true;
  }

  void Release() {
    if (!image_) return;
    XShmDetach(display_, &shm_);
    XSync(display_, False);
    sending_ = false;
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }

  SDL_Window* window_;
  Display* display_;
  Window xwindow_;
  Visual* visual_;
  GC gc_;
  const int completion_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  PictureScaler scaler_;
  std::vector<FitRect> rects_;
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
  if (!XShmQueryExtension(display)) return nullptr;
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
