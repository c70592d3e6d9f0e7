#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's MinGW-w64 into build-windows/: wx-owl.exe,
# one statically linked program with its icon, manifest and version information;
# wx-owl-capture.exe, the headless host the tests run under Wine; and the zip for Windows
# users, wx-owl-VERSION-windows-x64.zip. The icon's two tools are built for this machine
# first, in build-windows/host-tools/. Extra arguments go to the Windows build's cmake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres; do
  command -v "$tool" >/dev/null ||
    { echo "build_windows: $tool not found (apt-get install g++-mingw-w64-x86-64-posix)" >&2; exit 1; }
done
[ -f /usr/include/stb/stb_image_write.h ] ||
  { echo "build_windows: stb_image_write.h not found (apt-get install libstb-dev)" >&2; exit 1; }

out="$root/build-windows"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
mkdir -p "$out"
log="$out/build.log"
: >"$log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "build_windows: failed; the log is $log" >&2; exit 1; }; }

run cmake -S "$root" -B "$out/host-tools" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
run cmake --build "$out/host-tools" -j "$jobs" --target wxowl_make_icon wxowl_make_ico
run cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DWXOWL_HOST_TOOLS="$out/host-tools" "$@"
run cmake --build "$out" -j "$jobs"
echo "build_windows: $out/wx-owl.exe ($(stat -c %s "$out/wx-owl.exe") bytes), $(ls "$out"/wx-owl-*-windows-x64.zip)" >&2
