#include "platform/screen_image.h"

#include "platform/colour.h"

ScreenImage CaptureScreen(const VideoHardware& video, TextLook look) {
  ScreenImage image;
  Rgb6 dac[256];
  video.CopyDac(dac);
  if (video.Mode() == VideoHardware::GraphicsMode) {
    image.Width = 320;
    image.Height = 200;
    std::vector<uint8_t> pixels(VideoHardware::ShownPixels);
    video.CopyShownPixels(pixels.data());
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PackedColour(dac[i]);
    image.Pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) image.Pixels[i] = colours[pixels[i]];
  } else {
    image.Width = kTextWidth;
    image.Height = kTextHeight;
    uint8_t page[VideoHardware::TextPageBytes];
    video.CopyTextPage(page);
    image.Pixels.resize(size_t(kTextWidth) * kTextHeight);
    RenderTextPage(page, dac, video.TextFont(), video.CursorColumn(), video.CursorRow(), video.CursorStart(),
                   video.CursorEnd(), look, image.Pixels.data());
  }
  return image;
}
