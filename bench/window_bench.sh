#!/usr/bin/env bash
# The window front-end's figures beside those of a DOS emulator running a comparable
# palette-cycling program, measured in one run on this machine.
#
#   bash bench/window_bench.sh [BUILD_DIR]      (default: build)
#   REPS=5 bash bench/window_bench.sh
#
# Needs xvfb, xauth and xdotool; the emulator's side is bench/dosbox-anchor/run.sh
# (it installs dosbox and nasm when run as root). Set ANCHOR= to skip it. The last line is
# the whole shows' shares of a core as fractions of the emulator's steady state in an X window.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
REPS=${REPS:-3}
ANCHOR=${ANCHOR-$ROOT/bench/dosbox-anchor/run.sh}
BENCH="$BUILD/bench/window_bench"

# What both sides print is kept, for their ratio at the end.
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BENCH" delay
"$BENCH" show "$REPS"
# The same X server as the emulator's side: xvfb-run with a 1024x768x24 screen.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
  '$BENCH' latency
  for i in \$(seq 1 $REPS); do
    '$BENCH' run '$BUILD/wx-owl'
    n=\${DISPLAY#:}; xpid=\$(tr -dc '0-9' < /tmp/.X\${n}-lock)
    echo \"  Xvfb so far: \$(awk '{printf \"%.2f s\", (\$14+\$15)/'\$(getconf CLK_TCK)'}' /proc/\$xpid/stat) of cpu\"
  done" | tee -a "$log"
if [ -n "$ANCHOR" ] && [ -f "$ANCHOR" ]; then
  echo "DOS emulator anchor:"
  SETTINGS="${SETTINGS:-xvfb:auto dummy:auto}" REPS="$REPS" bash "$ANCHOR" | tee -a "$log"
  # The whole shows' shares of a core against the emulator's steady state in an X window.
  awk '/^run: status/ { v = $0; sub(/% of a core\).*/, "", v); sub(/.*\(/, "", v); v += 0
                        lo = n++ ? (v < lo ? v : lo) : v; hi = v > hi ? v : hi }
       /^xvfb:auto/ { e = $0; sub(/.*steady: [^|]*cpu /, "", e); sub(/%.*/, "", e); e += 0 }
       END { if (n && e > 0) printf "wx-owl against the emulator in an X window: %.2f to %.2f of its %.1f%% (whole shows %.2f to %.2f%%)\n", lo / e, hi / e, e, lo, hi }' "$log"
fi
