#include "hosts/web/web_drive.h"

#include <emscripten/heap.h>
#include <sys/stat.h>

#include "hosts/web/web_page.h"

namespace wxowl {

namespace {

constexpr const char* kFolder = "/c";

}  // namespace

WebDrive::WebDrive() : DriveC(std::string(kFolder)) { ::mkdir(kFolder, 0777); }

std::optional<DriveC::FileSystemSizes> WebDrive::ReadSizes() const {
  double quota = 0, usage = 0;
  if (wxowl_storage(&quota, &usage) && quota > 0)
    return FileSystemSizes{uint64_t(quota), uint64_t(quota > usage ? quota - usage : 0)};
  // Without an estimate, the memory the page has: all of it free.
  const auto heap = uint64_t(emscripten_get_heap_size());
  return FileSystemSizes{heap, heap};
}

}  // namespace wxowl
