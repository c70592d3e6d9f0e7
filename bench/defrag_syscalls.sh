#!/bin/sh
# System calls of SKEW's /? run, pass by pass, against the least a pass needs: one create,
# one write for each 128-byte buffer (the last, partial one written at the close) and one
# close. Then the wall time of the whole process with hyperfine, when it is installed.
#
# usage: bench/defrag_syscalls.sh [WX-OWL-CAPTURE]   (folder made in $WXOWL_BENCH_PARENT or /tmp)
set -eu
binary=${1:-build/wx-owl-capture}
command -v strace >/dev/null || { echo "needs strace (apt-get install strace)" >&2; exit 1; }
dir=$(mktemp -d "${WXOWL_BENCH_PARENT:-/tmp}/wxowl-syscalls-XXXXXX")
log=$(mktemp)
trap 'rm -rf "$dir" "$log"' EXIT

strace -f -qq -o "$log" "$binary" --drive-c "$dir" -- /? >/dev/null

# Every call from a pass's open of the scratch name up to the next such open belongs to that
# pass (the look at the opened file, the truncation, the writes, the close); the look at the
# name before the deletion does not.
awk '
  BEGIN { split("200 40 60 75 95 75 30", passes); split("50 100 75 50 75 1 200", writes) }
  { sub(/^[0-9]+ +/, "") }
  /^openat\(.*"\$\$\$\$\$\$\$\$\.\$\$\$"/ { pass++; calls[pass] = 1; next }
  /^unlinkat\(/ { if (looked) calls[pass]--; deleting = 1; next }
  pass && !deleting { calls[pass]++; looked = $0 ~ /^newfstatat\(.*"\$\$\$\$\$\$\$\$\.\$\$\$"/ }
  END {
    printf "| churn | passes | writes W | least calls per pass | measured calls per pass |\n"
    printf "|---|---|---|---|---|\n"
    p = 0; totalLeast = 0; totalMeasured = 0
    for (c = 1; c <= 7; c++) {
      least = 2 + int((10 * writes[c] + 127) / 128); lo = 1e9; hi = 0
      for (i = 1; i <= passes[c]; i++) {
        n = calls[++p]; totalMeasured += n; totalLeast += least
        if (n < lo) lo = n; if (n > hi) hi = n
      }
      printf "| %d | %d | %d | %d | %s |\n", c, passes[c], writes[c], least, lo == hi ? lo : lo ".." hi
    }
    printf "| all | %d | | %d | %d |\n", pass, totalLeast, totalMeasured
  }' "$log"

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 3 --runs 20 "$binary --drive-c $dir -- /?"
fi
