// A folder of the host whose plain files are reached by a bare name inside it: drive C.
//
// A name is never followed through a link, and a file is written only while it is a writable
// plain file with no other name, the very file at that name: whatever stands there may change
// at any moment, so the file is judged once it is open, before anything in it is lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wxowl {

// What went wrong, in terms that any system can give.
enum class FileFault {
  None,
  NotFound,       // no such file, or the folder is gone
  BadPath,        // a name too long, or a folder on the way that is none
  NotPlain,       // a folder, a link, a FIFO, a device, a read-only file or one with a second name
  TooManyOpen,    // no descriptor left
  NoRoom,         // the disk or the quota is full, or the file at its size limit
  ReadOnlyMedia,  // the file system is mounted read-only
  DeviceFault,    // the medium failed
  Other,
};

struct FolderSizes {
  uint64_t Total, Free;  // bytes
};

class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {}
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder itself, once; CreateOrEmpty and Remove work on the folder opened then,
  // and only after it was.
  FileFault Open();
  // The file system's sizes, or nothing when the folder is missing or no folder.
  std::optional<FolderSizes> Sizes() const;
  // Opens `name` for writing, making it when it is missing, and empties it; `handle` is then
  // the file's. Never waits, as an open of a FIFO or a device would.
  FileFault CreateOrEmpty(const std::string& name, int& handle);
  // Removes `name` when it is a writable plain file.
  FileFault Remove(const std::string& name);

  // On a handle from CreateOrEmpty.
  static FileFault Write(int handle, const uint8_t* bytes, int count);
  static FileFault Close(int handle);
  static void Drop(int handle);  // closes it, reporting nothing

 private:
  std::string path_;
  int handle_ = -1;
};

}  // namespace wxowl
