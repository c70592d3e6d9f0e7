#!/usr/bin/env bash
# Pictures of the show at a few moments, from the capture host: a strip of them for the
# README (docs/show-strip.png), and the glow and the credits at 960x720 for the AppStream
# metainfo (docs/screenshot-glow.png, docs/screenshot-credits.png). Needs ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/docs"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The key at 12 s ends the glow; the flash follows at once, the red wash until 18.5 s, then
# "Call." and the slides (18.53..18.88 s), the fade, and the credits from 22.8 s.
moments=(5000:static 10000:glow 12060:flash 15000:red-wash 18600:slide-left 18800:slide-right 25500:credits 60000:end)
args=()
for m in "${moments[@]}"; do args+=(--png "${m%%:*}:$tmp/${m##*:}.png"); done
"$root/build/wx-owl-capture" --seed 1 --key 12000 --no-drive-c "${args[@]}"
files=()
for m in "${moments[@]}"; do
  name="${m##*:}"
  # Text mode is 720x400, graphics 320x200: both fill a 4:3 screen, as on a VGA monitor.
  convert "$tmp/$name.png" -filter point -resize 640x480\! "$tmp/$name-s.png"
  files+=("$tmp/$name-s.png")
done
montage "${files[@]}" -tile 4x2 -geometry 320x240+2+2 -background '#222' "$out/show-strip.png"
for name in glow credits; do
  convert "$tmp/$name.png" -filter point -resize 960x720\! -define png:exclude-chunks=date,time "$out/screenshot-$name.png"
done
echo "wrote $out/show-strip.png, $out/screenshot-glow.png and $out/screenshot-credits.png"
