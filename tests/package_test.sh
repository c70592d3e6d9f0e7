#!/usr/bin/env bash
# The Debian package as a user gets it: cpack makes it from the build folder, lintian finds
# no error in it, its Depends name the libraries the programs link, and once unpacked it holds
# every installed file, its desktop entry and metainfo validate, and both programs run from it.
#
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$work"/out/*.deb)
[ -f "$deb" ] || fail "cpack made no .deb"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2 libpng16 libchafa libtinfo6 zlib1g; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
id=$(basename "$root"/usr/share/applications/*.desktop .desktop)
for file in usr/bin/wx-owl usr/bin/wx-owl-capture usr/share/man/man6/wx-owl.6.gz \
  usr/share/man/man1/wx-owl-capture.1.gz usr/share/doc/wx-owl/copyright usr/share/doc/wx-owl/changelog.gz \
  "usr/share/metainfo/$id.metainfo.xml"; do
  [ -f "$root/$file" ] || fail "no $file in the package"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(file -b "$icon" 2>/dev/null | cut -d, -f2)" = " $size x $size" ] || fail "no ${size}x${size} icon: $(file -b "$icon")"
done
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
for page in man6/wx-owl.6.gz man1/wx-owl-capture.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# Both programs, from the unpacked tree.
[ "$("$root/usr/bin/wx-owl-capture" --version)" = "wx-owl-capture $(dpkg-deb -f "$deb" Version)" ] ||
  fail "wx-owl-capture --version says $("$root/usr/bin/wx-owl-capture" --version)"
"$root/usr/bin/wx-owl-capture" --seed=1 --key=10000 --screen="$work/screen.json" || fail "a whole show ended with $?"
grep -q '"mode": *3' "$work/screen.json" || fail "the show did not end in text mode: $(head -c 200 "$work/screen.json")"
mkdir "$work/c"
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY WXOWL_DRIVE_C="$work/c" "$root/usr/bin/wx-owl" '/?' </dev/null) ||
  fail "wx-owl /? ended with $?"
[[ "$out" == *SKEW* ]] || fail "wx-owl /? printed: $out"
[ -z "$(ls -A "$work/c")" ] || fail "wx-owl /? left files in drive C: $(ls -A "$work/c")"
echo "package test: $(basename "$deb") passed"
