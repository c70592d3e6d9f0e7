#include "machine/drive_c.h"

#include <algorithm>

namespace wxowl {

namespace {

// The DOS error for a fault; a full disk refuses a new entry when not writing, and cuts a
// write short when writing.
int DosErrorFor(FileFault fault, bool writing) {
  switch (fault) {
    case FileFault::None:
      return 0;
    case FileFault::NotFound:
    case FileFault::BadPath:
      return dos_error::PathNotFound;
    case FileFault::TooManyOpen:
      return dos_error::TooManyOpenFiles;
    case FileFault::NoRoom:
      return writing ? dos_error::DiskWriteError : dos_error::AccessDenied;
    case FileFault::ReadOnlyMedia:
      return dos_error::WriteProtected;
    case FileFault::DeviceFault:
      return dos_error::GeneralFailure;
    case FileFault::NotPlain:
      // DOS refuses a directory or a read-only file of that name, and a link (here) the same way.
      return dos_error::AccessDenied;
    case FileFault::Other:
      break;
  }
  return writing ? dos_error::GeneralFailure : dos_error::AccessDenied;
}

}  // namespace

DriveSizes ClampDriveSizes(uint64_t total, uint64_t free) {
  constexpr uint64_t kMax = 0x7FFFFFFF;
  free = std::min(free, total);
  const uint64_t total32 = std::min(total, kMax);
  const uint64_t used32 = std::min(total - free, total32);
  return {int32_t(total32), int32_t(total32 - used32)};
}

DriveC::DriveC(std::optional<std::string> folder) {
  if (folder) folder_.emplace(std::move(*folder));
}

DriveC::~DriveC() = default;

std::string DriveC::RootName(std::string_view dosName) {
  if (dosName.size() < 4 || (dosName[0] != 'c' && dosName[0] != 'C') || dosName[1] != ':' ||
      dosName[2] != '\\')
    return {};
  const std::string_view base = dosName.substr(3);
  if (base == "." || base == ".." || base.find_first_of("/\\:") != std::string_view::npos ||
      base.find('\0') != std::string_view::npos)
    return {};
  return std::string(base);
}

int DriveC::OpenFolder() {
  if (!folder_) return dos_error::PathNotFound;
  return DosErrorFor(folder_->Open(), false);
}

std::optional<DriveC::FileSystemSizes> DriveC::ReadSizes() const {
  if (!folder_) return std::nullopt;
  const std::optional<FolderSizes> sizes = folder_->Sizes();
  if (!sizes) return std::nullopt;
  return FileSystemSizes{sizes->Total, sizes->Free};
}

int32_t DriveC::TotalBytes() const {
  const auto sizes = ReadSizes();
  return sizes ? ClampDriveSizes(sizes->Total, sizes->Free).Total : -1;
}

int32_t DriveC::FreeBytes() const {
  const auto sizes = ReadSizes();
  return sizes ? ClampDriveSizes(sizes->Total, sizes->Free).Free : -1;
}

int DriveC::Create(std::string_view dosName, int& handle) {
  const std::string name = RootName(dosName);
  if (name.empty()) return dos_error::PathNotFound;
  if (int err = OpenFolder()) return err;
  return DosErrorFor(folder_->CreateOrEmpty(name, handle), false);
}

int DriveC::Write(int handle, const uint8_t* bytes, int count) {
  return DosErrorFor(Folder::Write(handle, bytes, count), true);
}

int DriveC::Close(int handle) { return DosErrorFor(Folder::Close(handle), true); }

int DriveC::Delete(std::string_view dosName) {
  const std::string name = RootName(dosName);
  if (name.empty()) return dos_error::PathNotFound;
  if (int err = OpenFolder()) return err;
  const FileFault fault = folder_->Remove(name);
  return fault == FileFault::NotFound ? dos_error::FileNotFound : DosErrorFor(fault, false);
}

void DriveC::Abandon(int handle) { Folder::Drop(handle); }

}  // namespace wxowl
