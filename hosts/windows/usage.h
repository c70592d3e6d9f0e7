// wx-owl.exe's usage, for --help.
#pragma once

namespace wxowl {

extern const char kWindowsUsage[];

}  // namespace wxowl
