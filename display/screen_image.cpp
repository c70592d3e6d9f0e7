#include "display/screen_image.h"

#include "display/screen_snapshot.h"

namespace wxowl {

ScreenImage CaptureScreen(const VgaView& video) {
  ScreenSnapshot snapshot;
  snapshot.Take(video, 0);
  return snapshot.Image();
}

}  // namespace wxowl
