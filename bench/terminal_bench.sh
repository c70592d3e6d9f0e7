#!/usr/bin/env bash
# What the terminal front-end sends during the glow, what the show costs the processor, and
# how soon the first frame comes.
#
#   bench/terminal_bench.sh [BUILD_DIR]      (default: build)
#
# For each terminal size, colour depth and way of sending frames (the cells that changed, or
# with WXOWL_TERMINAL_REPAINT=full a full repaint of every frame) it plays whole shows in a
# private tmux server (a key at KEY_AT seconds) and reports, from 8 s after the start to the
# key, the bytes written to the terminal a second and the frames presented a second (each
# frame is one synchronised update, ending in ESC [ ? 2026 l); then the bytes of the whole show,
# the processor time it took (user + system, the median of REPS shows), and the processor time
# of the tmux server over the same show (its own, from /proc) with the two together as a share of
# a core.
#
# Settings (environment):
#   SIZES="80x25 200x60" (none: no shows)  COLOURS="truecolor 256"  REPAINTS="changes full"  KEY_AT=9  REPS=1
#   STARTUP=N     also N start-ups in an 80x25 pane with SDL's dummy sound driver and with no
#                 sound device: from execve to the first frame written (strace), the median
#   ANCHOR=1      then the DOS emulator's yardstick in the same run (bench/dosbox-anchor/run.sh,
#                 SETTINGS and REPS as it takes them; here SETTINGS defaults to "dummy:auto")
#                 and each median show's share of a core (the program and tmux) as a fraction of
#                 its steady state
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
[ -x "$build/wx-owl" ] || { echo "no $build/wx-owl: build first" >&2; exit 1; }
SIZES=${SIZES:-"80x25 200x60"}
COLOURS=${COLOURS:-"truecolor 256"}
REPAINTS=${REPAINTS:-"changes full"}
KEY_AT=${KEY_AT:-9}
REPS=${REPS:-1}
STARTUP=${STARTUP:-0}
work="$(mktemp -d)"
sockets=()
# Whatever happens, the private tmux servers (and the shows in them) end with the script.
trap 'for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
printf 'set -g status off\n' > "$work/tmux.conf"

frames() { LC_ALL=C grep -a -o $'\e\\[?2026l' "$1" | wc -l; }
median() { sort -g | awk '{a[NR]=$1} END{print NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

pane() {  # COLUMNS ROWS COLORTERM: a new private tmux server with one shell
  sock="wxowl-bench-$$"
  sockets=("$sock")
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "$1" -y "$2" \
    "env PS1='$ ' LANG=C.UTF-8 COLORTERM=$3 bash --norc --noprofile"
  sleep 0.5
}

show() {  # COLUMNS ROWS COLORTERM REPAINT REP: one show; its figures as one line in $out.line
  local columns=$1 rows=$2 colorterm=$3 repaint=$4 out="$work/$1x$2-$3-$4-$5"
  pane "$columns" "$rows" "$colorterm"
  tmux -L "$sock" pipe-pane -o "cat > $out.bytes"
  tmux -L "$sock" send-keys "TIMEFORMAT='%U %S %R'; { time SDL_AUDIODRIVER=dummy WXOWL_FRONTEND=terminal WXOWL_TERMINAL_REPAINT=${repaint/changes/changed} $build/wx-owl 2>/dev/null; } 2> $out.time" Enter
  local start=$SECONDS
  sleep 8; cp "$out.bytes" "$out.from"
  sleep $((KEY_AT - 8)); cp "$out.bytes" "$out.to"
  tmux -L "$sock" send-keys Space
  while [ ! -s "$out.time" ] && [ $((SECONDS - start)) -lt 90 ]; do sleep 0.5; done
  # The tmux server's own processor time (user + system), in seconds.
  local server tmux_s
  server=$(tmux -L "$sock" display-message -p '#{pid}')
  tmux_s=$(awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); print ($12 + $13) / hz}' "/proc/$server/stat")
  tmux -L "$sock" kill-server
  local span=$((KEY_AT - 8)) user sys real
  read -r user sys real < "$out.time"
  echo "$(($(stat -c %s "$out.to") - $(stat -c %s "$out.from"))) $(($(frames "$out.to") - $(frames "$out.from"))) $span" \
       "$(stat -c %s "$out.bytes") $user $sys $real $tmux_s" > "$out.line"
  echo "$out.line"
}

run() {  # COLUMNS ROWS COLORTERM REPAINT: REPS shows, the one of median processor time reported
  local lines=()
  for rep in $(seq 1 "$REPS"); do lines+=("$(show "$@" "$rep")"); done
  # The show of median processor time, the program's and tmux's together.
  local chosen
  chosen=$(for l in "${lines[@]}"; do awk -v f="$l" '{print $5 + $6 + $8, f}' "$l"; done | sort -g |
           awk '{a[NR]=$2} END{print a[int((NR+1)/2)]}')
  # Every show's share of a core, the program's and tmux's together, lowest first: the spread.
  local shares
  shares=$(for l in "${lines[@]}"; do awk '{printf "%.1f%%\n", 100 * ($5 + $6 + $8) / $7}' "$l"; done | sort -g | tr '\n' ' ')
  read -r b f span all user sys real tmux_s < "$chosen"
  # The row, and its median share of a core for the ratio to the emulator at the end.
  awk -v c="$1" -v r="$2" -v k="$3" -v m="$4" -v b="$b" -v f="$f" -v span="$span" -v all="$all" \
      -v u="$user" -v s="$sys" -v t="$real" -v x="$tmux_s" -v shares="$shares" -v medians="$work/medians" 'BEGIN {
    printf "%sx%s %s %s %.4f\n", c, r, k == "truecolor" ? "24-bit" : "256", m, 100 * (u + s + x) / t >> medians
    printf "| %sx%s | %s | %s | %.2f MB/s | %.1f | %d | %.1f MB | %.2f s in %.1f s (%.1f%%) | %.2f s (%.1f%%) | %.1f%% | %s|\n",
           c, r, k == "truecolor" ? "24-bit" : "256", m, b / span / 1e6, f / span, f ? b / f : 0, all / 1e6,
           u + s, t, 100 * (u + s) / t, x, 100 * x / t, 100 * (u + s + x) / t, shares }'
}

# From execve to the first frame written (the graphics mode's black screen) and to the second
# (the first with the picture), in ms: strace follows the process and its threads. The frames
# go out through the presenter's own descriptor, not fd 1: any write that begins an update.
startup() {  # SDL_AUDIODRIVER
  local trace="$work/startup.trace"
  pane 80 25 truecolor
  rm -f "$trace"
  tmux -L "$sock" send-keys "SDL_AUDIODRIVER=$1 WXOWL_FRONTEND=terminal strace --seccomp-bpf -f -ttt -s 64 -e trace=execve,write -o $trace $build/wx-owl 2>/dev/null" Enter
  sleep 2
  tmux -L "$sock" kill-server
  awk '/execve\(/ && !t0 {t0 = $2} /write\([0-9]+, .*2026h/ {printf "%.1f ", ($2 - t0) * 1000; if (++n == 2) exit}' "$trace"
  echo
}

echo "Key at $KEY_AT s; bytes and frames a second from 8 s to the key; $REPS show(s) each, the median."
echo
echo "| terminal | colours | frames sent as | bytes before the key | frames/s | bytes/frame | bytes of the show | processor time of the show | tmux's | both, share of a core | every show's, both |"
echo "|---|---|---|---:|---:|---:|---:|---|---|---:|---|"
for size in $SIZES; do
  [ "$size" = none ] && continue
  for colours in $COLOURS; do
    for repaint in $REPAINTS; do run "${size%x*}" "${size#*x}" "$colours" "$repaint"; done
  done
done

if [ "$STARTUP" -gt 0 ]; then
  echo
  for driver in dummy wxowl-none; do
    times=$(for i in $(seq 1 "$STARTUP"); do startup "$driver"; done)
    echo "start-up, SDL_AUDIODRIVER=$driver: first frame median $(echo "$times" | awk '{print $1}' | median) ms," \
         "the picture's median $(echo "$times" | awk '{print $2}' | median) ms (runs: $(echo "$times" | awk '{print $1 "/" $2}' | tr '\n' ' '))"
  done
fi

if [ "${ANCHOR:-0}" = 1 ]; then
  echo
  echo "The DOS emulator's yardstick, in the same run:"
  SETTINGS="${SETTINGS:-dummy:auto}" bash "$root/bench/dosbox-anchor/run.sh" | tee "$work/anchor"
  # Each median show's share of a core against the first setting's steady state.
  emulator=$(grep -m1 -o 'steady: [^|]*cpu [0-9.]*%' "$work/anchor" | sed 's/.*cpu //; s/%//')
  if [ -n "$emulator" ] && [ -s "$work/medians" ]; then
    echo
    awk -v e="$emulator" '{printf "%s %s %s: %.2f of the emulator'"'"'s %.1f%%\n", $1, $2, $3, $4 / e, e}' "$work/medians"
  fi
fi
