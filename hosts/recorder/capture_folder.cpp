#include "hosts/recorder/capture_folder.h"

#include <cstdio>
#include <cstdlib>

namespace wxowl {

std::string CaptureFolder() {
  const char* folder = std::getenv("WXOWL_CAPTURE_DIR");
  return folder && *folder ? folder : ".";
}

bool OpenNextCapture(OutputFile& file, const std::string& folder, const std::string& suffix, std::string& error) {
  for (int n = 0; n < 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "wxowl%03d", n);
    if (file.Open(folder + "/" + name + suffix, error, OutputFile::Name::Fresh)) return true;
    if (!file.Taken()) return false;
  }
  return false;
}

}  // namespace wxowl
