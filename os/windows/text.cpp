/*
 * Converts text between the process's ANSI code page and UTF-16, and words Win32 error codes as a
 * single line in that code page.
 */
#include "os/windows/text.h"

#include <iterator>

namespace wxowl {

std::wstring Wide(std::string_view text) {
  // A length of 0 is an error to the conversion call, so empty text returns early.
  if (text.empty()) return {};
  // The first call only counts, the second fills; a failed count gives an empty string.
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  // Characters the code page lacks become its default character, so a name may not survive the way
  // back.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string ErrorText(DWORD error) {
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  wchar_t message[512];
  DWORD length = FormatMessageW(kFlags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), message,
                                DWORD(std::size(message)), nullptr);
  // Without an English message, language 0 lets the system choose one.
  if (length == 0) length = FormatMessageW(kFlags, nullptr, error, 0, message, DWORD(std::size(message)), nullptr);
  // One line without the closing full stop and spaces, like strerror's.
  while (length > 0 && (message[length - 1] == L' ' || message[length - 1] == L'.' || message[length - 1] == L'\r' ||
                        message[length - 1] == L'\n'))
    --length;
  if (length == 0) return "error " + std::to_string(error);
  return Narrow(std::wstring_view(message, length));
}

}  // namespace wxowl
