#!/usr/bin/env bash
# The window front-end's figures beside those of a DOS emulator running a comparable
# palette-cycling program, measured in one run on this machine.
#
#   bash bench/window_bench.sh [BUILD_DIR]      (default: build)
#   REPS=5 SCREENS="1024x768 3840x2160" bash bench/window_bench.sh
#
# Needs xvfb, xauth and xdotool; the emulator's side is bench/dosbox-anchor/run.sh
# (it installs dosbox and nasm when run as root). Set ANCHOR= to skip it.
#
# For each X server screen of SCREENS, REPS rounds of two whole shows: a window of the size
# wx-owl opens with, and a full screen (a window the screen's size: with no window manager
# there is nobody to make a window full screen, so it is asked for at that size), then the
# emulator's window on the same screen. The last lines give, for each screen, the shows' and
# the X server's CPU together against the emulator's and its server's in its steady state.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
REPS=${REPS:-3}
SCREENS=${SCREENS:-1024x768 3840x2160}
ANCHOR=${ANCHOR-$ROOT/bench/dosbox-anchor/run.sh}
BENCH="$BUILD/bench/window_bench"

# What both sides print is kept, for the ratios at the end.
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BENCH" delay
"$BENCH" show "$REPS"
first=1
for screen in $SCREENS; do
  echo "screen $screen" | tee -a "$log"
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c "
    [ $first = 1 ] && '$BENCH' latency
    for i in \$(seq 1 $REPS); do
      echo 'case window'
      env -u WXOWL_WINDOW_SIZE -u WXOWL_FULLSCREEN '$BENCH' run '$BUILD/wx-owl'
      echo 'case full screen'
      WXOWL_FULLSCREEN=1 WXOWL_WINDOW_SIZE=$screen '$BENCH' run '$BUILD/wx-owl'
    done" | tee -a "$log"
  first=0
  if [ -n "$ANCHOR" ] && [ -f "$ANCHOR" ]; then
    echo "DOS emulator anchor, screen $screen:"
    SCREEN=$screen SETTINGS="xvfb:auto" REPS="$REPS" bash "$ANCHOR" | tee -a "$log"
  fi
done
# For each screen and case: the shows' process and X server together (min/median/max % of a
# core), and against the emulator's steady state with its server.
awk 'function stats(list,   n, v, i, j, x) {
       n = split(list, v, " ")
       for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { x = v[i]; v[i] = v[j]; v[j] = x }
       lo = v[1]; med = v[int((n + 1) / 2)]; hi = v[n]; return n }
     /^screen / { screen = $2; order[++screens] = screen }
     /^case / { c = substr($0, 6); if (!((screen, c) in seen)) { seen[screen, c] = 1; cases[screen] = cases[screen] "|" c } }
     /with the process:/ { v = $0; sub(/.*with the process: /, "", v); sub(/%.*/, "", v); runs[screen, c] = runs[screen, c] " " v }
     /steady with Xvfb:/ { e = $0; sub(/.*steady with Xvfb: /, "", e); sub(/%.*/, "", e); split(e, q, "/"); emu[screen] = q[2]; emus[screen] = e }
     END {
       for (k = 1; k <= screens; k++) {
         s = order[k]; n = split(substr(cases[s], 2), cs, "|")
         for (i = 1; i <= n; i++) {
           if (!stats(runs[s, cs[i]])) continue
           printf "%s, %s: wx-owl and X server %.2f/%.2f/%.2f%% of a core", s, cs[i], lo, med, hi
           if (emu[s] > 0) printf "; the emulator and X server %s%%: %.2f to %.2f of it (median %.2f)", emus[s], lo / emu[s], hi / emu[s], med / emu[s]
           printf "\n"
         }
       }
     }' "$log"
