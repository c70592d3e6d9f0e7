#!/usr/bin/env bash
# Builds the web host with Debian's Emscripten into build-web/site/, a static site for any
# file server: index.html, wxowl.js and wxowl.wasm; the web app manifest and the service
# worker (sw.js) that keeps the site for a visit with no network; the icons, made from the
# show's picture by tools/make_icon.cpp; and preview.png, a still of the glow for the start
# gate and for link previews, taken by wx-owl-capture. The icons and the still come from a
# small native build beside it (build-web/native).
#
# WXOWL_SOURCE_URL sets the page's link to the source (default: the repository's origin when
# it is a web address; without either the page names its licence instead). WXOWL_SITE_URL,
# the address the site is served from (ending in /), makes the preview's address in the
# link-preview tags absolute, as most sites that show previews need; without it, relative.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Emscripten's JavaScript tools find their modules (acorn) where Debian keeps them.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
command -v emcmake >/dev/null || { echo "build_web: emcmake not found (apt-get install emscripten)" >&2; exit 1; }

out="$root/build-web"
mkdir -p "$out"
jobs="$(( $(nproc) < 8 ? $(nproc) : 8 ))"
log="$out/build.log"
fail() { tail -40 "$log" >&2; exit 1; }
emcmake cmake -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 || fail
cmake --build "$out/cmake" -j "$jobs" --target wxowl >>"$log" 2>&1 || fail
cmake -S "$root" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >>"$log" 2>&1 || fail
cmake --build "$out/native" -j "$jobs" --target wxowl_make_icon wx-owl-capture >>"$log" 2>&1 || fail

source_url="${WXOWL_SOURCE_URL:-}"
if [ -z "$source_url" ]; then
  origin="$(git -C "$root" remote get-url origin 2>/dev/null || true)"
  case "$origin" in
    https://*) source_url="${origin%.git}" ;;
    git@*:*) host="${origin#git@}"; source_url="https://${host%%:*}/${host#*:}"; source_url="${source_url%.git}" ;;
  esac
fi

site="$out/site"
rm -rf "$site"
mkdir -p "$site"
cp "$out/cmake/hosts/web/wxowl.js" "$out/cmake/hosts/web/wxowl.wasm" "$root/hosts/web/manifest.webmanifest" "$site/"
for size in 32 192; do
  "$out/native/wxowl_make_icon" "$root/assets/picture.raw" "$size" "$site/icon-$size.png"
done
# The glow over the face, as the show has it 12 s in (seeded, so the same still every build).
"$out/native/wx-owl-capture" --seed 1 --no-drive-c --png "12000:$site/preview.png" --key 12001 >/dev/null

if [ -n "$source_url" ]; then
  source_link="s|@SOURCE_URL@|$source_url|"
else
  # No address to link to: the page still says where the source comes from, without a link.
  echo "build_web: no WXOWL_SOURCE_URL and no web origin; the page names its licence without a source link" >&2
  source_link='s|<a href="@SOURCE_URL@">source</a>|free software, GPL-3.0-or-later|'
fi
sed -e "s|@SITE_URL@|${WXOWL_SITE_URL:-}|g" -e "$source_link" "$root/hosts/web/index.html" >"$site/index.html"

# The service worker names its cache for the build: a digest of every other file of the site.
files="$(cd "$site" && ls | sort)"
build="$(cd "$site" && cat $files | sha256sum | cut -c1-16)"
list="$(printf "'%s', " $files)"
sed -e "s|@BUILD@|$build|" -e "s|@FILES@|${list%, }|" "$root/hosts/web/sw.js" >"$site/sw.js"
# What a server sends, each file gzipped on its own.
gzipped="$(for f in "$site"/*; do gzip -9c "$f" | wc -c; done | awk '{ s += $1 } END { print s }')"
echo "build_web: $site ($gzipped bytes gzipped)" >&2
