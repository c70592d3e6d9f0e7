#!/usr/bin/env bash
# Builds the web host with Debian's Emscripten into build-web/site/: index.html, wxowl.js and
# wxowl.wasm, a static site for any file server. WXOWL_SOURCE_URL sets the page's link to
# the source (default: the repository's origin when it is a web address; without either the
# page names its licence instead).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Emscripten's JavaScript tools find their modules (acorn) where Debian keeps them.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
command -v emcmake >/dev/null || { echo "build_web: emcmake not found (apt-get install emscripten)" >&2; exit 1; }

out="$root/build-web"
mkdir -p "$out"
emcmake cmake -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release >"$out/build.log" 2>&1 ||
  { cat "$out/build.log" >&2; exit 1; }
cmake --build "$out/cmake" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target wxowl >>"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log" >&2; exit 1; }

source_url="${WXOWL_SOURCE_URL:-}"
if [ -z "$source_url" ]; then
  origin="$(git -C "$root" remote get-url origin 2>/dev/null || true)"
  case "$origin" in
    https://*) source_url="${origin%.git}" ;;
    git@*:*) host="${origin#git@}"; source_url="https://${host%%:*}/${host#*:}"; source_url="${source_url%.git}" ;;
  esac
fi

rm -rf "$out/site"
mkdir -p "$out/site"
cp "$out/cmake/hosts/web/wxowl.js" "$out/cmake/hosts/web/wxowl.wasm" "$out/site/"
if [ -n "$source_url" ]; then
  sed "s|@SOURCE_URL@|$source_url|" "$root/hosts/web/index.html" >"$out/site/index.html"
else
  # No address to link to: the page still says where the source comes from, without a link.
  echo "build_web: no WXOWL_SOURCE_URL and no web origin; the page names its licence without a source link" >&2
  sed 's|<a href="@SOURCE_URL@">source</a>|free software, GPL-3.0-or-later|' "$root/hosts/web/index.html" >"$out/site/index.html"
fi
echo "build_web: $out/site ($(cat "$out/site"/* | gzip -9 | wc -c) bytes gzipped)" >&2
