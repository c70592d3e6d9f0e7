#include "hosts/window/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "display/png_writer.h"

namespace wxowl {

std::string SaveNumberedPicture(const std::string& folder, const ScreenImage& image) {
  std::string name;
  for (int n = 0; n < 1000 && name.empty(); ++n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "wxowl%03d.png", n);
    std::error_code ec;
    if (!std::filesystem::exists(folder + "/" + buffer, ec)) name = buffer;
  }
  if (name.empty()) return "wx-owl: cannot save the screen: 1000 pictures already";
  const std::string path = folder + "/" + name, part = path + ".part";
  std::string error;
  if (WritePng(part, image, error) && std::rename(part.c_str(), path.c_str()) == 0)
    return "wx-owl: screen saved as " + name;
  if (error.empty()) error = std::strerror(errno);
  std::remove(part.c_str());
  return "wx-owl: cannot save the screen as " + name + ": " + error;
}

}  // namespace wxowl
