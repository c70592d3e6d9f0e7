#!/usr/bin/env bash
# Screenshots of the show in a terminal, for the README: a private tmux server plays it with
# 24-bit colour, its pane is captured with colours at chosen moments, and ansi_png turns each
# capture into a picture (8x16 dots a cell, the program's own text font).
#
#   bench/terminal_screenshots.sh [BUILD_DIR [OUT_DIR]]     (default: build, docs)
#
# The glow and the red wash in a 160x50 terminal; the credits assembling and the farewell in
# an 80x25 one. The moments follow the show's own clock: the glow starts 7.5 s in, the key
# comes at 10.5 s, the wash ends 6.5 s after it, and the text mode starts about 10 s after it
# with 0.5 s of blank screen and about 6.5 s of letters flying in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs}"
mkdir -p "$out"
work="$(mktemp -d)"
sockets=("wxowl-shots-$$-160" "wxowl-shots-$$-80")
# Whatever happens, the private tmux servers (and the shows in them) end with the script.
trap 'for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
printf 'set -g status off\n' > "$work/tmux.conf"

# play COLUMNS ROWS NAME@SECONDS...: one show, a capture at each moment (seconds from the start).
play() {
  local columns=$1 rows=$2 sock="wxowl-shots-$$-$1" started
  shift 2
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "$columns" -y "$rows" \
    "env PS1='$ ' LANG=C.UTF-8 COLORTERM=truecolor bash --norc --noprofile"
  sleep 0.5
  tmux -L "$sock" send-keys "WXOWL_FRONTEND=terminal $build/wx-owl 2>/dev/null" Enter
  started=$(date +%s.%N)
  local keyed=0
  for shot in "$@"; do
    local name=${shot%@*} at=${shot#*@}
    if [ $keyed = 0 ] && awk -v a="$at" 'BEGIN { exit !(a > 10.5) }'; then
      sleep "$(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { d = s + 10.5 - n; print (d > 0 ? d : 0) }')"
      tmux -L "$sock" send-keys Space
      keyed=1
    fi
    sleep "$(awk -v s="$started" -v n="$(date +%s.%N)" -v a="$at" 'BEGIN { d = s + a - n; print (d > 0 ? d : 0) }')"
    tmux -L "$sock" capture-pane -p -e > "$work/$name.ans"
    "$build/bench/ansi_png" "$work/$name.ans" "$out/$name.png" "$columns" "$rows"
    echo "$out/$name.png" >&2
  done
  tmux -L "$sock" kill-server
}

play 160 50 terminal-glow@9.8 terminal-wash@16.6 &
play 80 25 terminal-credits@26.6 terminal-farewell@36 &
wait
