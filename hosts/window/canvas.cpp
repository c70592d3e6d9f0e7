#include "hosts/window/canvas.h"

#include <algorithm>
#include <vector>

#include "hosts/window/x11_canvas.h"

namespace wxowl {

namespace {

bool IsXrgb(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

class SurfaceCanvas final : public WindowCanvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

  void Show(const ScreenSnapshot& snapshot, bool whole) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !IsXrgb(surface->format)) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // A new surface (after a resize) starts from a blank window.
    whole = ScaleSnapshot(scaler_, snapshot, whole || surface != surface_, surface->w, surface->h,
                          static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, drawn_);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    surface_ = surface;
    if (whole) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    rects_.clear();
    for (const FitRect& r : drawn_) rects_.push_back({r.X, r.Y, r.W, r.H});
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  }

 private:
  SDL_Window* window_;
  const SDL_Surface* surface_ = nullptr;
  PictureScaler scaler_;
  std::vector<FitRect> drawn_;
  std::vector<SDL_Rect> rects_;
};

class RendererCanvas final : public WindowCanvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererCanvas() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void Show(const ScreenSnapshot& snapshot, bool whole) override {
    const int w = snapshot.Width(), h = snapshot.Height();
    if (!texture_ || w != width_ || h != height_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      width_ = w;
      height_ = h;
      whole = true;
    }
    // The texture takes the changed rows at the picture's own size; the card scales them.
    FitRect rows{0, 0, w, h};
    if (!whole && !snapshot.Changes().empty()) {
      int top = h, bottom = 0;
      for (const FitRect& part : snapshot.Changes()) {
        top = std::min(top, part.Y);
        bottom = std::max(bottom, part.Y + part.H);
      }
      rows = {0, top, w, bottom - top};
    }
    const SDL_Rect area{rows.X, rows.Y, rows.W, rows.H};
    SDL_UpdateTexture(texture_, &area, snapshot.Picture() + size_t(rows.Y) * size_t(w), w * 4);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const FitRect box = FitPicture(outW, outH, w);
    const SDL_Rect dest{box.X, box.Y, box.W, box.H};
    SDL_SetRenderDrawColor(renderer_, (kBorderColour >> 16) & 0xFF, (kBorderColour >> 8) & 0xFF, kBorderColour & 0xFF,
                           255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenCanvas(SDL_Window* window, bool vsync, std::string& why) {
  if (!vsync) {
    // SDL would otherwise put a renderer (on a virtual display: OpenGL drawn in software)
    // behind the window's surface; X11's shared memory alone is far cheaper.
    if (std::unique_ptr<WindowCanvas> x11 = OpenX11Canvas(window)) return x11;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface && IsXrgb(surface->format)) return std::make_unique<SurfaceCanvas>(window);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer) {
    why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<RendererCanvas>(renderer);
}

}  // namespace wxowl
