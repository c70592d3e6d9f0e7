// Where the picture goes in a window: both video modes fill a 4:3 box as on a VGA monitor,
// centred with black borders, scaled by whole numbers across where that fits.
#pragma once

#include <cstdint>
#include <vector>

namespace wxowl {

// What every host shows around the picture: black, as a VGA monitor's border looks.
constexpr uint32_t kBorderColour = 0x000000;

struct FitRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

// The 4:3 box for a picture `sourceWidth` dots across in a window of the given size.
FitRect FitPicture(int windowWidth, int windowHeight, int sourceWidth);

// The window size to open with on a screen whose usable area is given: a whole multiple of
// 320x240 that leaves room around it.
void OpeningWindowSize(int screenWidth, int screenHeight, int& width, int& height);

// A picture to scale: its dots as 0x00RRGGBB, or as colour numbers and the colours they stand
// for (a graphics picture, looked up row by row as it is scaled, in one pass).
struct PictureSource {
  PictureSource(const uint32_t* dots) : Dots(dots) {}  // NOLINT: a picture of dots is a source
  PictureSource(const uint8_t* numbers, const uint32_t* colours) : Numbers(numbers), Colours(colours) {}
  const uint32_t* Dots = nullptr;
  const uint8_t* Numbers = nullptr;
  const uint32_t* Colours = nullptr;
};

// Nearest-neighbour scaling into a window's pixels (0x00RRGGBB rows of `pitch` pixels): sharp
// dots, rows and columns repeated as evenly as the sizes allow, never blended.
class PictureScaler {
 public:
  // Fits a picture of sourceWidth x sourceHeight dots into a window of width x height.
  void Layout(int sourceWidth, int sourceHeight, int width, int height);
  bool LaidOut(int sourceWidth, int sourceHeight, int width, int height) const;
  // The whole window: the picture in its box and the borders around it in kBorderColour.
  void Draw(PictureSource picture, uint32_t* out, int pitch) const;
  // Only the window's pixels that show the part `part` of the picture (in the picture's own
  // dots); gives the window rectangle drawn.
  FitRect DrawPart(PictureSource picture, FitRect part, uint32_t* out, int pitch) const;
  // The part's dots scaled across only, each picture row once: picture row sy goes to row sy
  // of `rows` (rows of `pitch` pixels, each the box's width from its left edge), for a display
  // server to repeat down the window rows that Shown gives for that row alone.
  void DrawAcross(PictureSource picture, FitRect part, uint32_t* rows, int pitch) const;
  // The window rectangle that shows the part `part` of the picture (in its own dots).
  FitRect Shown(FitRect part) const;
  // The picture's box in the window.
  const FitRect& Box() const { return box_; }

 private:
  // The source rows of `part` one by one, each looked up and scaled across by `row`.
  template <typename RowWriter>
  void EachRow(PictureSource picture, FitRect part, RowWriter row) const;
  // One source row's part `from` (its dots) into `rows` window rows from `line` on.
  void DrawRow(const uint32_t* from, FitRect part, uint32_t* line, int rows, int pitch) const;

  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  FitRect box_;
  // The first window column (row) of the box that shows each source column (row), one more
  // at the end: source column x covers window columns firstColumn_[x] .. firstColumn_[x+1]-1.
  std::vector<int> firstColumn_, firstRow_;
  std::vector<int> columnSource_;  // the source column each window column of the box shows
  int uniform_ = 0;  // the common number of window columns per source column, or 0
  mutable std::vector<uint32_t> row_;  // a row of colour numbers looked up
};

}  // namespace wxowl
