#include "os/output_file.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <utility>

#include "os/unfinished_outputs.h"
#include "os/windows/files_nt.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

std::string Reason(DWORD error) { return ErrorText(error); }

// The folder and the name in it: "C:NAME" is in drive C's current folder, and the root of a
// drive or of the current drive keeps its separator.
void Split(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.find_last_of("/\\");
  const bool drive = slash == std::string::npos && path.size() >= 2 && path[1] == ':';
  name.assign(path, slash != std::string::npos ? slash + 1 : drive ? 2 : 0);
  if (slash == std::string::npos) {
    folder.assign(drive ? path.substr(0, 2) : std::string(1, '.'));
    return;
  }
  if (slash == 0 || (slash == 2 && path[1] == ':')) ++slash;
  folder.assign(path, 0, slash);
}

// The folder of the output, held without sharing deletion: while a file is made in it, it can
// be neither removed nor renamed, nor anything put in its place.
HANDLE OpenFolder(const std::string& folder, std::string& error) {
  const HANDLE handle =
      CreateFileW(Wide(folder).c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = Reason(GetLastError());
    return handle;
  }
  HandleFacts facts;
  DWORD failed = 0;
  if (!FactsOf(handle, facts, failed) || !(facts.Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = Reason(failed ? failed : ERROR_DIRECTORY);
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// What stands at `name` in the folder, itself and not what a link there leads to.
bool FactsAt(HANDLE folder, std::wstring_view name, HandleFacts& facts, DWORD& error) {
  const HANDLE handle = OpenInFolder(folder, name, FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT, 0, error);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool got = FactsOf(handle, facts, error);
  CloseHandle(handle);
  return got;
}

FileIdentity IdentityOf(uint64_t volume, uint64_t index) { return {volume, index}; }

// Empty when whatever stands at `name` may be replaced by a new file; else why not.
std::string CheckName(HANDLE folder, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is a folder";
  HandleFacts facts;
  DWORD error = 0;
  if (!FactsAt(folder, Wide(name), facts, error))
    return error == ERROR_FILE_NOT_FOUND ? "" : Reason(error);
  if (facts.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {};  // a link is replaced, never followed
  if (facts.Attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
  // A file that may not be written is not replaced either.
  if (facts.Attributes & FILE_ATTRIBUTE_READONLY) return Reason(ERROR_ACCESS_DENIED);
  return {};
}

// A new file at `name`, made exclusively; INVALID_HANDLE_VALUE with the reason when the name
// is taken (`taken`) or cannot be made.
HANDLE MakeNew(HANDLE folder, const std::string& name, ULONG attributes, HandleFacts& facts, bool& taken,
               std::string& error) {
  DWORD failed = 0;
  const HANDLE file = OpenInFolder(folder, Wide(name), FILE_GENERIC_WRITE | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                                   attributes, failed);
  if (file == INVALID_HANDLE_VALUE) {
    taken = failed == ERROR_FILE_EXISTS || failed == ERROR_ALREADY_EXISTS;
    error = taken ? "it exists already" : Reason(failed);
    return file;
  }
  if (!FactsOf(file, facts, failed)) {
    error = Reason(failed);
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Removes the file of this handle, under whatever name it now has.
bool RemoveThrough(HANDLE file) {
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
}

}  // namespace

void RemoveIfItNames(int folder, const char* name, uint64_t device, uint64_t inode) {
  // For an end by signal: no allocation, the wide name on the stack.
  wchar_t wide[MAX_PATH + 1];
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH + 1) - 1;
  if (length <= 0) return;
  DWORD error = 0;
  const HANDLE file = OpenInFolder(NumberHandle(folder), std::wstring_view(wide, size_t(length)),
                                   DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT, 0, error);
  if (file == INVALID_HANDLE_VALUE) return;
  HandleFacts facts;
  if (FactsOf(file, facts, error) && facts.Identity == IdentityOf(device, inode)) RemoveThrough(file);
  CloseHandle(file);
}

bool OutputFile::Open(const std::string& path, std::string& error, Name name) {
  Restart(path);
  std::string folder;
  Split(path, folder, finalName_);
  const HANDLE folderHandle = OpenFolder(folder, error);
  if (folderHandle == INVALID_HANDLE_VALUE) return false;
  folder_ = HandleNumber(folderHandle);
  HandleFacts facts;
  if (name == Name::Fresh) {
    // Taken by making it: whatever stood there, even a link to nothing, makes this fail.
    const HANDLE fresh = MakeNew(folderHandle, finalName_, FILE_ATTRIBUTE_NORMAL, facts, taken_, error);
    if (fresh == INVALID_HANDLE_VALUE) {
      Forget();
      return false;
    }
    CloseHandle(fresh);
    fresh_ = true;
    freshDevice_ = facts.Identity.Volume;
    freshInode_ = facts.Identity.Index;
  } else if (std::string why = CheckName(folderHandle, finalName_); !why.empty()) {
    error = std::move(why);
    Forget();
    return false;
  }
  // Hidden from Explorer's view, too, until it is put in place.
  HANDLE file = INVALID_HANDLE_VALUE;
  bool taken = true;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && taken; ++attempt) {
    hiddenName_ = HiddenName(finalName_);
    file = MakeNew(folderHandle, hiddenName_, FILE_ATTRIBUTE_HIDDEN, facts, taken, error);
  }
  if (file == INVALID_HANDLE_VALUE) {
    hiddenName_.clear();
    Abandon();
    return false;
  }
  descriptor_ = HandleNumber(file);
  device_ = facts.Identity.Volume;
  inode_ = facts.Identity.Index;
  hiddenPath_ = path.substr(0, path.size() - finalName_.size()) + hiddenName_;
  if (facts.Links != 1) {
    error = "the new file " + hiddenPath_ + " is not a plain file of its own";
    Abandon();
    return false;
  }
  slot_ = NoteUnfinishedOutput(folder_, hiddenName_, device_, inode_, fresh_ ? finalName_ : "", freshDevice_,
                               freshInode_);
  return true;
}

bool OutputFile::Flush() {
  const char* p = pending_.data();
  size_t left = pending_.size();
  while (left > 0 && failure_.empty()) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<size_t>(left, 1u << 30));
    if (!WriteFile(NumberHandle(descriptor_), p, chunk, &written, nullptr) || written == 0) {
      failure_ = Reason(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
      break;
    }
    p += written;
    left -= written;
    written_ += written;
  }
  pending_.clear();
  return failure_.empty();
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (descriptor_ < 0 || !Flush()) return false;
  const HANDLE file = NumberHandle(descriptor_);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(file, p, DWORD(std::min<size_t>(size, 1u << 30)), &written, &at) || written == 0) {
      failure_ = Reason(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
      return false;
    }
    p += written;
    size -= written;
    offset += written;
  }
  written_ = std::max(written_, offset);
  // A write at a place moves the file's position there; the next bytes go at the end again.
  LARGE_INTEGER end;
  end.QuadPart = LONGLONG(written_);
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (descriptor_ < 0) {
    error = "the file is not open";
    return false;
  }
  Flush();
  const HANDLE file = NumberHandle(descriptor_);
  if (!failure_.empty()) {
    error = failure_;
    Abandon();
    return false;
  }
  // Put in place through its own handle: whatever is done to the hidden name meanwhile, this
  // very file takes the final name, inside the folder held open.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  DWORD failed = 0;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) failed = GetLastError();
  if (failed || !RenameInFolder(file, NumberHandle(folder_), Wide(finalName_), true, failed)) {
    error = Reason(failed);
    Abandon();
    return false;
  }
  // A file system may report a failed write only when the file is closed.
  const bool closed = CloseHandle(file);
  descriptor_ = -1;
  const DWORD closeError = closed ? 0 : GetLastError();
  fresh_ = false;  // the final name is this file's now
  Forget();
  if (!closed) {
    error = Reason(closeError);
    return false;
  }
  return true;
}

void OutputFile::Close() {
  if (descriptor_ >= 0) CloseHandle(NumberHandle(descriptor_));
  descriptor_ = -1;
}

void OutputFile::Abandon() {
  if (descriptor_ >= 0) RemoveThrough(NumberHandle(descriptor_));
  Close();
  if (folder_ >= 0 && fresh_) RemoveIfItNames(folder_, finalName_.c_str(), freshDevice_, freshInode_);
  Forget();
}

void OutputFile::Forget() {
  Close();
  ReleaseUnfinishedOutput(slot_);
  slot_ = -1;
  if (folder_ >= 0) CloseHandle(NumberHandle(folder_));
  folder_ = -1;
  hiddenName_.clear();
  hiddenPath_.clear();
  fresh_ = false;
  pending_.clear();
}

std::string CheckOutputPath(const std::string& path) {
  std::string folder, name, why;
  Split(path, folder, name);
  const HANDLE folderHandle = OpenFolder(folder, why);
  if (folderHandle == INVALID_HANDLE_VALUE) return why;
  why = CheckName(folderHandle, name);
  if (why.empty()) {
    // Whether the folder takes a new file: one made and gone again as it is closed.
    DWORD error = 0;
    const HANDLE probe = OpenInFolder(folderHandle, Wide(HiddenName(name)), FILE_GENERIC_WRITE | DELETE, FILE_CREATE,
                                      FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, FILE_ATTRIBUTE_HIDDEN, error);
    if (probe == INVALID_HANDLE_VALUE)
      why = Reason(error);
    else
      CloseHandle(probe);
  }
  CloseHandle(folderHandle);
  return why;
}

}  // namespace wxowl
