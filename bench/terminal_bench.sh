#!/usr/bin/env bash
# What the terminal front-end sends during the glow, and what the show costs the processor.
#
#   bench/terminal_bench.sh [BUILD_DIR]      (default: build)
#
# For an 80x25 and a 200x60 terminal (a private tmux server), in 24-bit and in 256 colours,
# and for frames sent as the cells that changed and as a full repaint of every frame
# (WXOWL_TERMINAL_REPAINT=full), it plays one whole show (a key at 19 s) and reports, over ten
# seconds of the glow (9 s to 19 s after the start), the bytes written to the terminal a
# second and the frames presented a second (each frame is one synchronised update, ending in
# ESC [ ? 2026 l); then the bytes of the whole show and the processor time it took.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
[ -x "$build/wx-owl" ] || { echo "no $build/wx-owl: build first" >&2; exit 1; }
work="$(mktemp -d)"
sockets=()
# Whatever happens, the private tmux servers (and the shows in them) end with the script.
trap 'for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
printf 'set -g status off\n' > "$work/tmux.conf"

frames() { LC_ALL=C grep -a -o $'\e\\[?2026l' "$1" | wc -l; }

run() {  # COLUMNS ROWS COLORTERM REPAINT
  local columns=$1 rows=$2 colorterm=$3 repaint=$4 sock="wxowl-bench-$$" out="$work/$1x$2-$3-$4"
  sockets=("$sock")
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "$columns" -y "$rows" \
    "env PS1='$ ' LANG=C.UTF-8 COLORTERM=$colorterm bash --norc --noprofile"
  sleep 0.5
  tmux -L "$sock" pipe-pane -o "cat > $out.bytes"
  tmux -L "$sock" send-keys "TIMEFORMAT='%U %S %R'; { time WXOWL_FRONTEND=terminal WXOWL_TERMINAL_REPAINT=$repaint $build/wx-owl 2>/dev/null; } 2> $out.time" Enter
  local start=$SECONDS
  sleep 9; cp "$out.bytes" "$out.at9"
  sleep 10; cp "$out.bytes" "$out.at19"
  tmux -L "$sock" send-keys Space
  while [ ! -s "$out.time" ] && [ $((SECONDS - start)) -lt 90 ]; do sleep 0.5; done
  tmux -L "$sock" kill-server
  local b9 b19 f9 f19
  b9=$(stat -c %s "$out.at9"); b19=$(stat -c %s "$out.at19")
  f9=$(frames "$out.at9"); f19=$(frames "$out.at19")
  read -r user sys real < "$out.time"
  awk -v c="$columns" -v r="$rows" -v k="$colorterm" -v m="$repaint" -v b=$((b19 - b9)) -v f=$((f19 - f9)) \
      -v all="$(stat -c %s "$out.bytes")" -v u="$user" -v s="$sys" -v t="$real" 'BEGIN {
    printf "| %sx%s | %s | %s | %.2f MB/s | %.1f | %d | %.1f MB | %.2f s in %.1f s (%.1f%%) |\n",
           c, r, k == "truecolor" ? "24-bit" : "256", m, b / 10 / 1e6, f / 10, f ? b / f : 0, all / 1e6,
           u + s, t, 100 * (u + s) / t }'
}

echo "| terminal | colours | frames sent as | bytes during the glow | frames/s | bytes/frame | bytes of the show | processor time of the show |"
echo "|---|---|---|---:|---:|---:|---:|---|"
for size in "80 25" "200 60"; do
  for colours in truecolor 256; do
    for repaint in changes full; do run $size $colours $repaint; done
  done
done
