#include "hosts/window/canvas.h"

namespace wxowl {

namespace {

bool IsXrgb(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

class SurfaceCanvas final : public WindowCanvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

  void Show(ScreenSnapshot& snapshot) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !IsXrgb(surface->format)) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    snapshot.Draw(scaler_, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
  }

 private:
  SDL_Window* window_;
  PictureScaler scaler_;
};

class RendererCanvas final : public WindowCanvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererCanvas() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void Show(ScreenSnapshot& snapshot) override {
    const int w = snapshot.Width(), h = snapshot.Height();
    if (!texture_ || w != width_ || h != height_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      width_ = w;
      height_ = h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    snapshot.DrawNative(static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture_);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const FitRect box = FitPicture(outW, outH, w);
    const SDL_Rect dest{box.X, box.Y, box.W, box.H};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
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

std::unique_ptr<WindowCanvas> OpenCanvas(SDL_Window* window, bool vsync) {
  if (!vsync) {
    // SDL would otherwise put a renderer (on a virtual display: OpenGL drawn in software)
    // behind the window's surface; X11's shared memory alone is far cheaper.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface && IsXrgb(surface->format)) return std::make_unique<SurfaceCanvas>(window);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer) return nullptr;
  return std::make_unique<RendererCanvas>(renderer);
}

}  // namespace wxowl
