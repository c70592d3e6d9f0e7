// Where the picture goes in a window: both video modes fill a 4:3 box as on a VGA monitor,
// centred with black borders, scaled by whole numbers across where that fits.
#pragma once

#include <cstdint>
#include <vector>

namespace wxowl {

struct FitRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

// The 4:3 box for a picture `sourceWidth` dots across in a window of the given size.
FitRect FitPicture(int windowWidth, int windowHeight, int sourceWidth);

// The window size to open with on a screen whose usable area is given: a whole multiple of
// 320x240 that leaves room around it.
void OpeningWindowSize(int screenWidth, int screenHeight, int& width, int& height);

// Nearest-neighbour scaling into a window's pixels (0x00RRGGBB rows of `pitch` pixels): sharp
// dots, rows and columns repeated as evenly as the sizes allow, never blended. The borders
// around the box are painted black.
class PictureScaler {
 public:
  // An indexed picture through a colour table (the graphics mode).
  void Draw(const uint8_t* indices, const uint32_t* colours, int sourceWidth, int sourceHeight, uint32_t* out,
            int pitch, int width, int height);
  // A picture in colour already (the text mode).
  void Draw(const uint32_t* pixels, int sourceWidth, int sourceHeight, uint32_t* out, int pitch, int width,
            int height);

 private:
  template <typename RowFn>
  void Scale(int sourceWidth, int sourceHeight, uint32_t* out, int pitch, int width, int height, RowFn row);
  std::vector<int> widths_;  // how many window columns each source column covers
};

}  // namespace wxowl
