#!/usr/bin/env bash
# The Windows build: cross-built by tools/build_windows.sh, checked as a file (statically
# linked, with its icon, manifest and version information, in its zip), then run under Wine in
# one prefix made for this run: the Windows tests of the test program (window_wine_test.cpp)
# and the golden record from wx-owl-capture.exe. CTest runs this as Windows.Wine.
#
#   tests/windows/run.sh BUILD_DIR   (the Linux build whose test program runs the tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
fail() { echo "windows test: $*" >&2; exit 1; }
"$root/tools/build_windows.sh" -DWXOWL_WERROR=ON
win="$root/build-windows"
exe="$win/wx-owl.exe"
version=$(sed -n 's/^project(wx-owl VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# No DLL but Windows' own.
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | winmm.dll | ntdll.dll | msvcrt.dll) ;;
    *) fail "wx-owl.exe imports $dll" ;;
  esac
done
# Resources of four types: icons (3), their group (14), the version (16), the manifest (24).
types=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory/,$p' |
  sed -n 's/^[0-9a-f]*   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')
[ "$types" = "3 e 10 18 " ] || fail "wx-owl.exe's resource types are $types, not 3 e 10 18"
strings -el "$exe" | grep -qx "$version" || fail "wx-owl.exe's version information lacks $version"
strings -el "$exe" | grep -qx "FileDescription" || fail "wx-owl.exe has no file description"
zip="$win/wx-owl-$version-windows-x64.zip"
listed=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
folder="wx-owl-$version-windows-x64"
expected="$folder/ $folder/COPYRIGHT.txt $folder/LICENSE.txt $folder/NOTICES.txt $folder/README.txt $folder/notices/ $folder/notices/gcc-runtime.txt $folder/notices/mingw-w64.txt $folder/wx-owl.exe "
[ "$listed" = "$expected" ] || fail "the zip holds $listed"

work=$(mktemp -d)
. "$root/tools/wine_prefix.sh"
trap 'wxowl_wine_stop; rm -rf "$work"' EXIT
wxowl_wine_start "$win/wine-prefix" "$work" || fail "no Wine prefix"

WXOWL_WINDOWS_DIR="$win" "$build/tests/wxowl_tests" --gtest_filter='Wine*' --gtest_brief=1
mkdir "$work/bin"
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$win/wx-owl-capture.exe" >"$work/bin/wx-owl-capture"
chmod +x "$work/bin/wx-owl-capture"
env -u WXOWL_UPDATE_GOLDEN WXOWL_BINARY_DIR="$work/bin" "$build/tests/wxowl_tests" --gtest_filter='*Golden*' --gtest_brief=1
echo "windows test: passed" >&2
