#!/usr/bin/env bash
# Wall time per second of show and file size of wx-owl-capture --video for each kind at its
# defaults (MP4 and MKV 1440x1080 at 70 frames a second, GIF at 50, WebM at 70), and the
# README's animated picture. Needs ffmpeg (ffprobe) and ImageMagick's identify.
# usage: bash bench/video_bench.sh [build-folder] [kinds...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
kinds=("${@:-mp4 gif}")
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
run() {  # name, extra arguments...
  local file="$tmp/$1"; shift
  local start end
  start=$(date +%s.%N)
  "$build/wx-owl-capture" --seed 1 --key 12000 --no-drive-c --video "$file" "$@"
  end=$(date +%s.%N)
  local length
  # ffprobe reads every kind's length but animated WebP's; ImageMagick sums its frames.
  if [[ "$file" == *.webp ]]; then
    length=$(identify -format '%T\n' "$file" | awk '{s += $1} END {print s / 100}')
  else
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  fi
  awk -v n="$(basename "$file")${*:+ $*}" -v w="$start" -v e="$end" -v l="$length" -v b="$(stat -c %s "$file")" \
    'BEGIN { printf "| %s | %.1f s | %.2f s | %.3f | %.1f MB |\n", n, l, e - w, (e - w) / l, b / 1e6 }'
}
echo "| file and options | show | wall time | wall s per s of show | size |"
echo "|---|---|---|---|---|"
for kind in ${kinds[*]}; do run "show.$kind"; done
run show.webp --fps 10 --size 400x300
