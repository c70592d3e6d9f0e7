// Drive C in the page's memory: a folder of the in-memory file system, as large as the
// browser's storage estimate says the site may use.
#pragma once

#include "machine/drive_c.h"

namespace wxowl {

class WebDrive final : public DriveC {
 public:
  WebDrive();

 private:
  std::optional<FileSystemSizes> ReadSizes() const override;
};

}  // namespace wxowl
