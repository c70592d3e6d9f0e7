/*
 * Opens, renames and identifies files through handles, so that callers work inside a folder held
 * open instead of resolving a path again. Native calls report an NTSTATUS, which is turned into a
 * Win32 code in `error`; on success `error` is left as it was.
 */
#include "os/windows/files_nt.h"

#include <winternl.h>

#include <cstring>
#include <vector>

namespace wxowl {

HANDLE OpenInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG disposition, ULONG options,
                    ULONG attributes, DWORD& error) {
  // The byte length must fit a USHORT: 32767 characters make 65534 bytes, while 32768 would make
  // 65536 and wrap to 0.
  if (name.empty() || name.size() > 32767) {
    error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING unicode;
  unicode.Buffer = const_cast<wchar_t*>(name.data());
  unicode.Length = unicode.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object;
  // OBJ_CASE_INSENSITIVE, as Win32 names are.
  InitializeObjectAttributes(&object, &unicode, 0x40, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE access, so both are added whatever the
  // caller passes.
  const NTSTATUS status =
      NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // Failures have the top bit set and so are negative; success and informational statuses are not.
  if (status < 0) {
    error = RtlNtStatusToDosError(status);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool RenameInFolder(HANDLE handle, HANDLE folder, std::wstring_view name, bool replace, DWORD& error) {
  // The native call itself: Win32's SetFileInformationByHandle may take the name for a path
  // from the current folder first (Wine's does).
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = folder;
  // Counted in bytes, without a terminator: a name of 5 characters gives 10.
  info->FileNameLength = ULONG(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(handle, &io, info, ULONG(buffer.size()), FileRenameInformation);
  if (status < 0) {
    error = RtlNtStatusToDosError(status);
    return false;
  }
  return true;
}

bool FactsOf(HANDLE handle, HandleFacts& facts, DWORD& error) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    error = GetLastError();
    return false;
  }
  // Widened before the shift, or the high half would be lost: high 1 and low 2 give 4294967298.
  facts.Identity = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  facts.Attributes = info.dwFileAttributes;
  facts.Links = info.nNumberOfLinks;
  return true;
}

}  // namespace wxowl
