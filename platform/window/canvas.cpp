#include "platform/window/canvas.h"

namespace {

bool IsXrgb(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

class SurfaceCanvas final : public Canvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

  bool Begin(uint32_t*& pixels, int& pitch, int& width, int& height) override {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_ || !IsXrgb(surface_->format)) return false;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
    pixels = static_cast<uint32_t*>(surface_->pixels);
    pitch = surface_->pitch / 4;
    width = surface_->w;
    height = surface_->h;
    return true;
  }

  void Present() override {
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    SDL_UpdateWindowSurface(window_);
  }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
};

class RendererCanvas final : public Canvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererCanvas() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  bool Begin(uint32_t*& pixels, int& pitch, int& width, int& height) override {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!texture_ || w != width_ || h != height_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return false;
      width_ = w;
      height_ = h;
    }
    void* p = nullptr;
    int bytes = 0;
    if (SDL_LockTexture(texture_, nullptr, &p, &bytes) != 0) return false;
    pixels = static_cast<uint32_t*>(p);
    pitch = bytes / 4;
    width = w;
    height = h;
    return true;
  }

  void Present() override {
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<Canvas> OpenCanvas(SDL_Window* window, bool vsync) {
  if (!vsync) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface && IsXrgb(surface->format)) return std::make_unique<SurfaceCanvas>(window);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer) return nullptr;
  return std::make_unique<RendererCanvas>(renderer);
}
