#include "os/folder.h"

#include <windows.h>
#include <winternl.h>

#include "os/windows/files_nt.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

// A quota reached (ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack).
constexpr DWORD kQuotaExceeded = 1295;

FileFault FaultOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileFault::NotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return FileFault::BadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileFault::TooManyOpen;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return FileFault::NoRoom;
    case ERROR_WRITE_PROTECT:
      return FileFault::ReadOnlyMedia;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_SECTOR_NOT_FOUND:
      return FileFault::DeviceFault;
    default:
      return FileFault::Other;
  }
}

// A file the program may write and remove: not a folder, not a link (a reparse point: a
// symbolic link, a junction), not read-only.
bool WritablePlain(const HandleFacts& facts) {
  return !(facts.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY));
}

// Opening never follows a link at the name: a link is opened as itself, and found out.
constexpr ULONG kPlainOptions = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;

}  // namespace

Folder::~Folder() {
  if (handle_ >= 0) CloseHandle(NumberHandle(handle_));
}

FileFault Folder::Open() {
  if (handle_ >= 0) return FileFault::None;
  // Held without sharing deletion: while it stands for drive C, the folder can be neither
  // removed nor renamed, nor anything put in its place.
  const HANDLE folder = CreateFileW(Wide(path_).c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return FaultOf(GetLastError());
  handle_ = HandleNumber(folder);
  return FileFault::None;
}

std::optional<FolderSizes> Folder::Sizes() const {
  const std::wstring path = Wide(path_);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  ULARGE_INTEGER available{}, total{};
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr))
    return std::nullopt;
  return FolderSizes{total.QuadPart, available.QuadPart};
}

FileFault Folder::CreateOrEmpty(const std::string& name, int& handle) {
  // Opened without truncating, never following a link; then it must be a writable plain file
  // with no other name, and still the file at this name. Only then is it emptied.
  DWORD error = 0;
  const std::wstring wide = Wide(name);
  const HANDLE file = OpenInFolder(NumberHandle(handle_), wide, FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_OPEN_IF,
                                   kPlainOptions, FILE_ATTRIBUTE_NORMAL, error);
  if (file == INVALID_HANDLE_VALUE) return FaultOf(error);
  HandleFacts opened, named;
  FileFault fault = FileFault::None;
  const HANDLE again = OpenInFolder(NumberHandle(handle_), wide, FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT,
                                    0, error);
  if (again == INVALID_HANDLE_VALUE || !FactsOf(file, opened, error) || !FactsOf(again, named, error))
    fault = FaultOf(error);
  else if (!WritablePlain(opened) || opened.Links != 1 || !(opened.Identity == named.Identity))
    fault = FileFault::NotPlain;
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  // Emptied only when it holds anything: a new file needs nothing of a full disk.
  LARGE_INTEGER size{};
  FILE_END_OF_FILE_INFO empty{};
  if (fault == FileFault::None && (!GetFileSizeEx(file, &size) || size.QuadPart > 0) &&
      !SetFileInformationByHandle(file, FileEndOfFileInfo, &empty, sizeof empty))
    fault = FaultOf(GetLastError());
  if (fault != FileFault::None) {
    CloseHandle(file);
    return fault;
  }
  handle = HandleNumber(file);
  return FileFault::None;
}

FileFault Folder::Remove(const std::string& name) {
  // The file checked is the file removed: deleted through its own handle.
  DWORD error = 0;
  const HANDLE file =
      OpenInFolder(NumberHandle(handle_), Wide(name), DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, kPlainOptions, 0, error);
  if (file == INVALID_HANDLE_VALUE) return FaultOf(error);
  HandleFacts facts;
  FileFault fault = FileFault::None;
  FILE_DISPOSITION_INFO gone{TRUE};
  if (!FactsOf(file, facts, error))
    fault = FaultOf(error);
  else if (!WritablePlain(facts))
    fault = FileFault::NotPlain;
  else if (!SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone))
    fault = FaultOf(GetLastError());
  CloseHandle(file);
  return fault;
}

FileFault Folder::Write(int handle, const uint8_t* bytes, int count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(NumberHandle(handle), bytes, DWORD(count), &written, nullptr)) return FaultOf(GetLastError());
    if (written == 0) return FileFault::NoRoom;
    bytes += written;
    count -= int(written);
  }
  return FileFault::None;
}

FileFault Folder::Close(int handle) {
  return CloseHandle(NumberHandle(handle)) ? FileFault::None : FaultOf(GetLastError());
}

void Folder::Drop(int handle) { CloseHandle(NumberHandle(handle)); }

}  // namespace wxowl
