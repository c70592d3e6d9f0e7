#include "hosts/windows/gdi_canvas.h"

namespace wxowl {

GdiCanvas::~GdiCanvas() { Release(); }

void GdiCanvas::Release() {
  if (memory_) {
    SelectObject(memory_, original_);
    DeleteDC(memory_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  memory_ = nullptr;
  bitmap_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = 0;
}

bool GdiCanvas::Fit(int width, int height) {
  if (width == width_ && height == height_ && bitmap_) return true;
  Release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as the scaler writes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in memory order B, G, R, unused
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  memory_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
  if (!memory_) {
    Release();
    return false;
  }
  original_ = SelectObject(memory_, bitmap_);
  pixels_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

void GdiCanvas::Show(const ScreenSnapshot& snapshot, bool whole) {
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;  // minimised
  if (width != width_ || height != height_ || !bitmap_) {
    if (!Fit(width, height)) return;
    whole = true;
  }
  // GDI may still be reading the bitmap for an earlier copy.
  GdiFlush();
  ScaleSnapshot(scaler_, snapshot, whole, width, height, pixels_, width, drawn_);
  HDC dc = GetDC(window_);
  if (!dc) return;
  for (const FitRect& r : drawn_) BitBlt(dc, r.X, r.Y, r.W, r.H, memory_, r.X, r.Y, SRCCOPY);
  ReleaseDC(window_, dc);
}

void GdiCanvas::Paint(HDC dc, const RECT& area) {
  if (!bitmap_) {
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_, area.left, area.top,
         SRCCOPY);
}

}  // namespace wxowl
