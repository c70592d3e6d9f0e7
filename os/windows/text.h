// Text between the program's narrow strings and Windows' wide characters, and Windows' error
// codes in words, for the Windows code under os/windows and hosts/windows.
//
// The program's narrow strings (its arguments, the environment, file names) are in the
// process's code page, as the C library hands them over: UTF-8 by the programs' manifest on
// Windows 10 version 1903 and later.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace wxowl {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// The system's one-line message for an error code, in English where the system has it, as
// the C library's messages are; "error N" when it has none.
std::string ErrorText(DWORD error);

}  // namespace wxowl
