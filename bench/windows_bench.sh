#!/usr/bin/env bash
# The Windows build's figures: the programs' and the zip's sizes, and under Wine, beside the
# Linux window in the same run on the same X server, the time from the start to the first
# frame and the CPU of whole shows in an X window (bench/window_bench.cpp's `run`, which gives
# the X server's share), with the Wine server's.
#
#   bash bench/windows_bench.sh [BUILD_DIR]      (default: build; REPS=3 shows each)
#
# Builds build-windows/ as a user gets it (tools/build_windows.sh) and a Wine prefix of its
# own there; needs what the Windows tests need, and BUILD_DIR's window_bench.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
REPS=${REPS:-3}
"$ROOT/tools/build_windows.sh"
WIN="$ROOT/build-windows"
size() { stat -c %s "$1" | awk -v n="$(basename "$1")" '{ printf "%s %d bytes (%.2f MiB)\n", n, $1, $1 / 1048576 }'; }
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
size "$WIN/wx-owl.exe"
size "$WIN/wx-owl-capture.exe"
size "$WIN"/wx-owl-*-windows-x64.zip

work=$(mktemp -d)
. "$ROOT/tools/wine_prefix.sh"
trap 'wxowl_wine_stop; rm -rf "$work"' EXIT
wxowl_wine_start "$WIN/bench-prefix" "$work"
server=$(pgrep -n wineserver)
# The desktop's Xvfb writes no lock file where window_bench would look for its pid.
export XSERVER_PID="$WXOWL_WINE_XVFB"
# The Windows window first, then the Linux one, on the desktop's X server (1024x768, as the
# window benchmark's): a Linux window between two of Wine's holds the next Wine start up for
# some 10 s, a wait of Wine's own. The first Wine start in the new prefix is Wine's setting up
# of its X11 driver, shown apart.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
seconds() { awk -v a="$1" -v b="$2" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f s", (b - a) / t }'; }
for i in $(seq 0 "$REPS"); do
  w=$(ticks "$server")
  [ "$i" = 0 ] && echo "Windows window under Wine, the prefix's first start:" || echo "Windows window under Wine (build-windows/wx-owl.exe):"
  "$BUILD/bench/window_bench" run wine "$WIN/wx-owl.exe"
  echo "  Wine server: cpu $(seconds "$w" "$(ticks "$server")")"
done
for i in $(seq 1 "$REPS"); do
  echo "Linux window (build/wx-owl):"
  "$BUILD/bench/window_bench" run "$BUILD/wx-owl"
done
