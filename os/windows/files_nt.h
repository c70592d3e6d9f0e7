// Windows' own file calls where the C library has none: a name opened inside a folder held
// open, as POSIX's openat, through the native layer (NtCreateFile), never through a link when
// asked so; what a handle is; handles kept in the ints of the os/ interfaces.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace wxowl {

// Opens `name` (one name, no folders) inside the folder `folder` with NtCreateFile's access,
// disposition (FILE_OPEN, FILE_CREATE, FILE_OPEN_IF) and options; the handle is synchronous.
// On failure INVALID_HANDLE_VALUE, and `error` is the Win32 error code the status stands for.
HANDLE OpenInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG disposition, ULONG options,
                    ULONG attributes, DWORD& error);

// Gives the file of `handle` the name `name` inside `folder`, replacing what stands there when
// `replace`, whatever was done to the file's old name meanwhile. False with the Win32 error.
bool RenameInFolder(HANDLE handle, HANDLE folder, std::wstring_view name, bool replace, DWORD& error);

// What a handle is: one file has one identity on its volume, whatever name it was reached by.
struct FileIdentity {
  uint64_t Volume = 0, Index = 0;
  bool operator==(const FileIdentity&) const = default;
};
struct HandleFacts {
  FileIdentity Identity;
  DWORD Attributes = 0;  // FILE_ATTRIBUTE_...
  DWORD Links = 0;
};
// False with the Win32 error in `error`.
bool FactsOf(HANDLE handle, HandleFacts& facts, DWORD& error);

// 64-bit Windows keeps handles within 32 bits, so that they pass between 32- and 64-bit
// processes: the os/ interfaces' ints hold them.
inline int HandleNumber(HANDLE handle) { return int(HandleToLong(handle)); }
inline HANDLE NumberHandle(int number) { return LongToHandle(number); }

}  // namespace wxowl
