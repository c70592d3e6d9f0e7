#!/usr/bin/env bash
# What the terminal front-end sends during the glow, what the show costs the processor, and
# how soon the first frame comes.
#
#   bench/terminal_bench.sh [BUILD_DIR]      (default: build)
#
# For each terminal size, colour depth and way of sending frames (the cells that changed, or
# with WXOWL_TERMINAL_REPAINT=full a full repaint of every frame) it plays whole shows in a
# private tmux server, or with EMULATOR=xterm in an xterm on a private X server (Xvfb), a key
# at KEY_AT seconds, and reports, from 8 s after the start to the key, the bytes written to the
# terminal a second and the frames presented a second (each frame is one synchronised update,
# ending in ESC [ ? 2026 l); then the bytes of the whole show, the processor time it took (user
# + system, the median of REPS shows), and the processor time of the terminal over the same
# show (the tmux server's own, or xterm's and the X server's, from /proc) with all of them
# together as a share of a core.
#
# Settings (environment):
#   SIZES="80x25 200x60" (none: no shows)  COLOURS="truecolor 256"  REPAINTS="changes full"  KEY_AT=9  REPS=1
#   EMULATOR=tmux  or xterm: TERM=xterm-256color (and COLORTERM=truecolor for 24-bit), the
#                 font XTERM_FONT="Monospace" at XTERM_SIZE=6 points (cells of 5x10 pixels), on
#                 an X screen of XVFB_SCREEN=2560x1600x24; the key pressed through XTEST
#   STARTUP=N     also N start-ups in an 80x25 tmux pane with SDL's dummy sound driver and with no
#                 sound device: from execve to the first frame written (strace), the median
#   ANCHOR=1      then the DOS emulator's yardstick in the same run (bench/dosbox-anchor/run.sh,
#                 SETTINGS and REPS as it takes them; here SETTINGS defaults to "dummy:auto")
#                 and each median show's share of a core (the program and the terminal) as a
#                 fraction of its steady state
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
EMULATOR=${EMULATOR:-tmux}
XTERM_FONT=${XTERM_FONT:-Monospace}
XTERM_SIZE=${XTERM_SIZE:-6}
XVFB_SCREEN=${XVFB_SCREEN:-2560x1600x24}
case "$EMULATOR" in
  tmux | xterm) ;;
  *) echo "EMULATOR is tmux or xterm, not $EMULATOR" >&2; exit 1 ;;
esac
work="$(mktemp -d)"
sockets=()
pids=()  # the X server and the show's xterm, in the order they started
# Whatever happens, the private tmux servers, xterm and the X server (and the shows in them) end
# with the script: the last started first.
# (A failing command here must not end the trap early, as `set -e` would.)
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
printf 'set -g status off\n' > "$work/tmux.conf"

frames() { LC_ALL=C grep -a -o $'\e\\[?2026l' "$1" | wc -l; }
median() { sort -g | awk '{a[NR]=$1} END{print NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
cpu() {  # PID: its own processor time so far (user + system), in seconds
  awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); print ($12 + $13) / hz}' "/proc/$1/stat"
}

pane() {  # COLUMNS ROWS COLORTERM: a new private tmux server with one shell
  sock="wxowl-bench-$$"
  sockets=("$sock")
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "$1" -y "$2" \
    "env PS1='$ ' LANG=C.UTF-8 COLORTERM=$3 bash --norc --noprofile"
  sleep 0.5
}

# A terminal for one show: open it running COMMAND with every byte it receives recorded in
# OUT.bytes, press the key, wait for the show's end, close it and leave in `terminal_s` and
# `server_s` the processor time the terminal and the X server took (none for tmux).
tmux_open() {  # COLUMNS ROWS COLORTERM OUT COMMAND
  pane "$1" "$2" "$3"
  tmux -L "$sock" pipe-pane -o "cat > $4.bytes"
  tmux -L "$sock" send-keys "$5" Enter
  opened=$SECONDS
}
tmux_key() { tmux -L "$sock" send-keys Space; }
tmux_wait() {  # OUT
  while [ ! -s "$1.time" ] && [ $((SECONDS - opened)) -lt 90 ]; do sleep 0.5; done
}
tmux_close() {
  terminal_s=$(cpu "$(tmux -L "$sock" display-message -p '#{pid}')")
  server_s=0
  tmux -L "$sock" kill-server
}

xserver() {  # the private X server: DISPLAY, and its pid in `xvfb`
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "$XVFB_SCREEN" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  local number
  # The server writes its display number once it takes clients; nothing if it fails.
  read -r number < "$work/display" || true
  [ -n "$number" ] || { echo "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$number"
}
xterm_open() {  # COLUMNS ROWS COLORTERM OUT COMMAND
  # The shell in xterm says on a pipe of its own when the show starts and when it has ended.
  mkfifo "$4.events"
  exec {events}<> "$4.events"
  server_from=$(cpu "$xvfb")
  env -u TMUX -u STY LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -geometry "$1x$2" -fa "$XTERM_FONT" -fs "$XTERM_SIZE" \
    -tn xterm-256color -l -lf "$4.bytes" -hold -e env COLORTERM="$3" bash --norc --noprofile -c \
    "echo started > $4.events; $5; echo ended > $4.events" &
  xterm_pid=$!
  pids+=("$xterm_pid")
  window=$(xdotool search --sync --pid "$xterm_pid" | head -n 1)
  local said
  read -r -t 30 -u "$events" said || { echo "the show did not start in xterm" >&2; exit 1; }
}
# The key as a user's: through XTEST to the window with the focus.
xterm_key() { xdotool windowfocus --sync "$window" key space; }
xterm_wait() { local said; read -r -t 90 -u "$events" said || true; }
xterm_close() {
  terminal_s=$(cpu "$xterm_pid")
  server_s=$(awk -v a="$server_from" -v b="$(cpu "$xvfb")" 'BEGIN {print b - a}')
  kill "$xterm_pid"
  wait "$xterm_pid" 2>/dev/null || true
  unset 'pids[-1]'
  exec {events}<&-
}

show() {  # COLUMNS ROWS COLORTERM REPAINT REP: one show; its figures as one line in the file named by `line`
  local columns=$1 rows=$2 colorterm=$3 repaint=$4 out="$work/$1x$2-$3-$4-$5"
  "${EMULATOR}_open" "$columns" "$rows" "$colorterm" "$out" \
    "TIMEFORMAT='%U %S %R'; { time SDL_AUDIODRIVER=dummy WXOWL_FRONTEND=terminal WXOWL_TERMINAL_REPAINT=${repaint/changes/changed} $build/wx-owl 2>/dev/null; } 2> $out.time"
  sleep 8; cp "$out.bytes" "$out.from"
  sleep $((KEY_AT - 8)); cp "$out.bytes" "$out.to"
  "${EMULATOR}_key"
  "${EMULATOR}_wait" "$out"
  "${EMULATOR}_close"
  local span=$((KEY_AT - 8)) user sys real
  read -r user sys real < "$out.time"
  echo "$(($(stat -c %s "$out.to") - $(stat -c %s "$out.from"))) $(($(frames "$out.to") - $(frames "$out.from"))) $span" \
       "$(stat -c %s "$out.bytes") $user $sys $real $terminal_s $server_s" > "$out.line"
  line="$out.line"
}

run() {  # COLUMNS ROWS COLORTERM REPAINT: REPS shows, the one of median processor time reported
  local lines=()
  for rep in $(seq 1 "$REPS"); do
    show "$@" "$rep"
    lines+=("$line")
  done
  # The show of median processor time, the program's and the terminal's together.
  local chosen
  chosen=$(for l in "${lines[@]}"; do awk -v f="$l" '{print $5 + $6 + $8 + $9, f}' "$l"; done | sort -g |
           awk '{a[NR]=$2} END{print a[int((NR+1)/2)]}')
  # Every show's share of a core, the program's and the terminal's together, lowest first: the spread.
  local shares
  shares=$(for l in "${lines[@]}"; do awk '{printf "%.1f%%\n", 100 * ($5 + $6 + $8 + $9) / $7}' "$l"; done | sort -g | tr '\n' ' ')
  read -r b f span all user sys real terminal_s server_s < "$chosen"
  # The row, and its median share of a core for the ratio to the emulator at the end.
  awk -v c="$1" -v r="$2" -v k="$3" -v m="$4" -v b="$b" -v f="$f" -v span="$span" -v all="$all" \
      -v u="$user" -v s="$sys" -v t="$real" -v x="$terminal_s" -v X="$server_s" -v xorg="$EMULATOR" \
      -v shares="$shares" -v medians="$work/medians" 'BEGIN {
    printf "%sx%s %s %s %.4f\n", c, r, k == "truecolor" ? "24-bit" : "256", m, 100 * (u + s + x + X) / t >> medians
    printf "| %sx%s | %s | %s | %.2f MB/s | %.1f | %d | %.1f MB | %.2f s in %.1f s (%.1f%%) | %.2f s (%.1f%%) | ",
           c, r, k == "truecolor" ? "24-bit" : "256", m, b / span / 1e6, f / span, f ? b / f : 0, all / 1e6,
           u + s, t, 100 * (u + s) / t, x, 100 * x / t
    if (xorg == "xterm") printf "%.2f s (%.1f%%) | ", X, 100 * X / t
    printf "%.1f%% | %s|\n", 100 * (u + s + x + X) / t, shares }'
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

[ "$EMULATOR" = xterm ] && xserver
echo "Key at $KEY_AT s; bytes and frames a second from 8 s to the key; $REPS show(s) each, the median."
echo
if [ "$EMULATOR" = xterm ]; then
  echo "In xterm $(xterm -version) on Xvfb ($XVFB_SCREEN), font $XTERM_FONT at $XTERM_SIZE points, TERM=xterm-256color."
  echo
  echo "| terminal | colours | frames sent as | bytes before the key | frames/s | bytes/frame | bytes of the show | processor time of the show | xterm's | the X server's | all three, share of a core | every show's, all three |"
  echo "|---|---|---|---:|---:|---:|---:|---|---|---|---:|---|"
else
  echo "| terminal | colours | frames sent as | bytes before the key | frames/s | bytes/frame | bytes of the show | processor time of the show | tmux's | both, share of a core | every show's, both |"
  echo "|---|---|---|---:|---:|---:|---:|---|---|---:|---|"
fi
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
