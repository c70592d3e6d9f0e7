#!/usr/bin/env bash
# Each kind of wx-owl-capture --video at its defaults and with --max-bytes 10M, for a whole show
# (--seed 1 --key 12000): the file's size, the wall time per second of show, and how near its
# frames come to the lossless ones (SSIM and PSNR from ffmpeg's own filters, over every frame,
# against an MKV of the same run at the same size and rate). Needs ffmpeg (ffprobe) and
# ImageMagick (ffmpeg here cannot decode animated WebP).
# usage: bash bench/video_bench.sh [build-folder] [kinds...]   (kinds: mp4 webm mkv gif webp)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
kinds=("${@:-mp4 webm mkv gif webp}")
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
capture() { "$build/wx-owl-capture" --seed 1 --key 12000 --no-drive-c --video "$@"; }

# The frames of a file as a stream ffmpeg reads at `fps`: an animated WebP through ImageMagick,
# each picture held for its own time.
frames_of() {  # file fps -> prints the input arguments
  local file="$1" fps="$2"
  if [[ "$file" != *.webp ]]; then echo "-i $file"; return; fi
  local dir="$tmp/$(basename "$file").frames"
  mkdir -p "$dir"
  convert "$file" -coalesce "$dir/%05d.png"
  identify -format '%T\n' "$file" | awk -v d="$dir" '{ printf "file %s/%05d.png\nduration %g\n", d, NR - 1, $1 / 100 }' >"$dir/list"
  echo "-f concat -safe 0 -i $dir/list"
}

# SSIM and PSNR of `file` against the lossless MKV of the same run at its size and rate (an
# animated WebP's rate is not stored: its pictures are taken at 10 a second, its default).
likeness() {  # file
  local file="$1" size fps=10 ref
  if [[ "$file" == *.webp ]]; then
    size=$(identify -format '%wx%h\n' "$file" | head -1)
  else
    size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=s=x:p=0 "$file")
    fps=$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$file" | awk -F/ '{print $1 / $2}')
  fi
  ref="$tmp/ref-$size-$fps.mkv"
  [ -f "$ref" ] || capture "$ref" --size "$size" --fps "$fps"
  # shellcheck disable=SC2046
  ffmpeg -hide_banner -nostats $(frames_of "$file" "$fps") -i "$ref" -lavfi \
    "[0:v]fps=$fps,format=gbrp,split[a][b];[1:v]format=gbrp,split[c][d];[a][c]ssim;[b][d]psnr" -f null - 2>&1 |
    awk '/SSIM/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
         /PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
         END { printf "SSIM %.3f, PSNR %.1f dB", s, p }'
}

run() {  # kind, extra arguments...
  local kind="$1"; shift
  local file="$tmp/show-$kind${1:+-limited}.$kind" start end length size
  start=$(date +%s.%N)
  if ! capture "$file" "$@" 2>"$tmp/err"; then
    echo "| $kind ${*:-(defaults)} | refused: $(cat "$tmp/err") | | | |"
    return
  fi
  end=$(date +%s.%N)
  if [[ "$file" == *.webp ]]; then
    length=$(identify -format '%T\n' "$file" | awk '{s += $1} END {print s / 100}')
    size="$(identify -format '%wx%h\n' "$file" | head -1) (its rate not stored)"
  else
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=s=x:p=0 "$file")
    size="$size, $(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$file" | awk -F/ '{print $1 / $2}') fps"
  fi
  local like="lossless"
  [ "$kind" = mkv ] || like=$(likeness "$file")
  awk -v n="$kind ${*:-(defaults)}" -v s="$size" -v w="$start" -v e="$end" -v l="$length" -v b="$(stat -c %s "$file")" -v q="$like" \
    'BEGIN { printf "| %s | %s | %.2f MB | %.3f s | %s |\n", n, s, b / 1e6, (e - w) / l, q }'
}
echo "| kind and options | picture | size | wall s per s of show | against the lossless frames |"
echo "|---|---|---|---|---|"
for kind in ${kinds[*]}; do
  run "$kind"
  run "$kind" --max-bytes 10M
done
