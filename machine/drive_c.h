// Drive C as a folder of the host: its sizes and the files the program names in its root.
//
// Only a plain file directly inside the folder can be reached: a name is "c:\" and a base
// name with no further path; a symbolic link, a second name of a file elsewhere, or anything
// but a plain file at that name is refused, never followed, truncated or waited on.
// Failures come back as the DOS error numbers a caller of the original would see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/folder.h"

namespace wxowl {

namespace dos_error {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int FileNotOpen = 103;
constexpr int DiskWriteError = 101;
constexpr int WriteProtected = 150;  // 150 plus the device's own code 0
constexpr int GeneralFailure = 162;  // 150 plus the device's own code 12
}  // namespace dos_error

class DriveC {
 public:
  // No folder means there is no drive C.
  explicit DriveC(std::optional<std::string> folder);
  virtual ~DriveC();
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;

  // Sizes kept within signed 32 bits so that the used figure stays true as far as it can;
  // -1 when the folder is missing or is no directory.
  int32_t TotalBytes() const;
  int32_t FreeBytes() const;

  // Each returns 0 or a DOS error number. Create empties or makes the file, open for writing.
  int Create(std::string_view dosName, int& handle);
  int Write(int handle, const uint8_t* bytes, int count);
  int Close(int handle);
  int Delete(std::string_view dosName);
  // Closes a handle without reporting anything (the end of a run).
  static void Abandon(int handle);

  // The folder's name for a DOS name "c:\NAME", or empty when the name leaves the root of C.
  static std::string RootName(std::string_view dosName);

 protected:
  struct FileSystemSizes {
    uint64_t Total, Free;
  };
  // The folder's file system in bytes, or nothing when the folder is missing or no directory.
  // Virtual so that a test can stand in for a disk of any size.
  virtual std::optional<FileSystemSizes> ReadSizes() const;

 private:
  int OpenFolder();
  std::optional<Folder> folder_;
};

struct DriveSizes {
  int32_t Total, Free;
};
// Clamps a file system's sizes into signed 32 bits, keeping the used space true where it fits.
DriveSizes ClampDriveSizes(uint64_t total, uint64_t free);

}  // namespace wxowl
