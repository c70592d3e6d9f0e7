#include "hosts/recorder/picture_file.h"

#include <vector>

#include "display/png_encoder.h"
#include "hosts/messages/shown_value.h"
#include "hosts/recorder/capture_folder.h"
#include "hosts/recorder/sharp_scaler.h"
#include "hosts/recorder/video_format.h"

namespace wxowl {

namespace {

bool WriteWhole(OutputFile& file, const ScreenImage& image, std::string& error) {
  std::vector<uint8_t> png;
  if (!EncodePng(image, png)) {
    error = "the PNG could not be encoded";
    file.Abandon();
    return false;
  }
  file.Write(png.data(), png.size());
  return file.Commit(error);
}

ScreenImage FourThree(const ScreenImage& image) {
  const VideoSettings size;
  ScreenImage large{size.Width, size.Height, std::vector<uint32_t>(size_t(size.Width) * size_t(size.Height))};
  SharpScaler().Scale(image.Pixels.data(), image.Width, image.Height, large.Pixels.data(), large.Width,
                      large.Height);
  return large;
}

}  // namespace

std::string SaveNumberedPicture(const std::string& folder, const ScreenImage& image) {
  OutputFile file;
  std::string error;
  if (!OpenNextCapture(file, folder, ".png", error))
    return file.Taken() ? "wx-owl: cannot save the screen: 1000 pictures already"
                        : "wx-owl: cannot save the screen in " + ShownValue(folder) + ": " + error;
  const std::string path = file.Path();
  const std::string name = path.substr(folder.size() + 1), large = name.substr(0, name.size() - 4) + "-4x3.png";
  if (!WriteWhole(file, image, error)) return "wx-owl: cannot save the screen as " + name + ": " + error;
  if (!file.Open(folder + "/" + large, error) || !WriteWhole(file, FourThree(image), error))
    return "wx-owl: screen saved as " + name + ", but not as " + large + ": " + error;
  return "wx-owl: screen saved as " + name + " and " + large;
}

}  // namespace wxowl
