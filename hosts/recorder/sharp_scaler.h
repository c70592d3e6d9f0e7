// Scales a picture into a video frame as players' "sharp bilinear" does: along each axis the
// picture is first enlarged by the largest whole number that fits, every dot a block, and
// then smoothly to the size asked for, so a dot's edge blends across less than two pixels
// and text stays crisp. An axis that must shrink is averaged over the dots each pixel covers.
// The picture fills the frame's 4:3 box, centred on black, as on a VGA monitor.
#pragma once

#include <cstdint>
#include <vector>

namespace wxowl {

class SharpScaler {
 public:
  // `pixels` holds width x height 0x00RRGGBB; `out` takes outWidth x outHeight.
  void Scale(const uint32_t* pixels, int width, int height, uint32_t* out, int outWidth, int outHeight);

 private:
  // How one output pixel along an axis is made: `Count` source dots from `First` on, with
  // weights out of 256 in `Weights`.
  // How one output pixel along an axis is made: `Count` source dots from `First` on,
  // weighted out of 256 by Weights[Weight...].
  struct Tap {
    int First = 0, Count = 0, Weight = 0;
  };
  struct Axis {
    int Source = -1, Box = -1;
    std::vector<Tap> Taps;
    std::vector<uint32_t> Weights;
  };
  static void Plan(Axis& axis, int source, int box);

  Axis x_, y_;
  std::vector<uint32_t> across_;  // every source row scaled across to the box's width
};

// The 4:3 box in a frame of the given size: its width and height, even, as large as fits.
void FourThreeBox(int outWidth, int outHeight, int& boxWidth, int& boxHeight);

}  // namespace wxowl
