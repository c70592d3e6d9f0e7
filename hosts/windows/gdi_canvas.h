// The window's picture through GDI: each frame is scaled, sharp, into a bitmap of the window's
// size in this process's memory, and only the parts that changed are copied to the window.
// What the window loses (uncovered, restored) is copied back from the bitmap as it is painted.
#pragma once

#include <windows.h>

#include <vector>

#include "display/window_presenter.h"

namespace wxowl {

class GdiCanvas final : public WindowCanvas {
 public:
  explicit GdiCanvas(HWND window) : window_(window) {}
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void Show(const ScreenSnapshot& snapshot, bool whole) override;
  // WM_PAINT: the part of the window `dc` paints, from the bitmap (black before the first frame).
  void Paint(HDC dc, const RECT& area);

 private:
  // A bitmap of the window's size; false when none can be made.
  bool Fit(int width, int height);
  void Release();

  HWND window_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ original_ = nullptr;  // the memory DC's own bitmap, put back before it goes
  uint32_t* pixels_ = nullptr;  // the bitmap's dots, 0x00RRGGBB, rows top down
  int width_ = 0, height_ = 0;
  PictureScaler scaler_;
  std::vector<FitRect> drawn_;
};

}  // namespace wxowl
