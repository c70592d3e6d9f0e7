#include "os/file_names.h"

#include <windows.h>

#include <vector>

#include "os/windows/files_nt.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

// Windows' names are the same file in upper and lower case: compared in one case.
std::wstring OneCase(std::wstring name) {
  if (!name.empty()) CharUpperBuffW(name.data(), DWORD(name.size()));
  return name;
}

std::wstring FullName(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// The name the system reaches through every link on the way, "\\?\" and all taken off, or
// empty when nothing exists there.
std::wstring ExistingName(const std::wstring& full, ResolvedName& resolved) {
  const HANDLE handle = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
  }
  HandleFacts facts;
  DWORD error = 0;
  if (FactsOf(handle, facts, error)) {
    resolved.Exists = true;
    resolved.Device = facts.Identity.Volume;
    resolved.Inode = facts.Identity.Index;
  }
  CloseHandle(handle);
  std::wstring name = length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : full;
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
    name = L"\\" + name.substr(7);
  else if (name.rfind(L"\\\\?\\", 0) == 0)
    name = name.substr(4);
  return name;
}

}  // namespace

ResolvedName ResolveName(const std::string& path) {
  // The longest part of the path that exists is resolved by the system; the names after it
  // stand as they are.
  std::wstring existing = FullName(Wide(path)), rest;
  ResolvedName resolved;
  for (;;) {
    ResolvedName found;
    const std::wstring name = ExistingName(existing, found);
    if (!name.empty()) {
      if (rest.empty()) resolved = found;
      resolved.Name = Narrow(OneCase(name + rest));
      return resolved;
    }
    const size_t slash = existing.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= existing.size()) {
      resolved.Name = Narrow(OneCase(existing + rest));
      return resolved;
    }
    rest = existing.substr(slash) + rest;
    existing.resize(slash == 2 && existing[1] == L':' ? 3 : slash);
  }
}

}  // namespace wxowl
