#include "hosts/window/capture_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace wxowl {

std::string CaptureFolder() {
  const char* folder = std::getenv("WXOWL_CAPTURE_DIR");
  return folder && *folder ? folder : ".";
}

std::string NextCaptureName(const std::string& folder, const std::string& suffix) {
  for (int n = 0; n < 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "wxowl%03d", n);
    const std::string path = folder + "/" + name + suffix;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return path;
  }
  return {};
}

}  // namespace wxowl
