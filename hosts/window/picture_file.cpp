#include "hosts/window/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/png_writer.h"
#include "hosts/recorder/sharp_scaler.h"
#include "hosts/recorder/video_format.h"
#include "hosts/window/capture_folder.h"

namespace wxowl {

namespace {

bool WriteWhole(const std::string& path, const ScreenImage& image, std::string& error) {
  const std::string part = path + ".part";
  if (WritePng(part, image, error) && std::rename(part.c_str(), path.c_str()) == 0) return true;
  if (error.empty()) error = std::strerror(errno);
  std::remove(part.c_str());
  return false;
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
  const std::string path = NextCaptureName(folder, ".png");
  if (path.empty()) return "wx-owl: cannot save the screen: 1000 pictures already";
  const std::string name = path.substr(folder.size() + 1), large = name.substr(0, name.size() - 4) + "-4x3.png";
  std::string error;
  if (!WriteWhole(path, image, error)) return "wx-owl: cannot save the screen as " + name + ": " + error;
  if (!WriteWhole(folder + "/" + large, FourThree(image), error))
    return "wx-owl: screen saved as " + name + ", but not as " + large + ": " + error;
  return "wx-owl: screen saved as " + name + " and " + large;
}

}  // namespace wxowl
