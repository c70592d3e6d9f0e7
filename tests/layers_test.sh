#!/usr/bin/env bash
# tools/check_layers.sh against a tree of one planted file at a time: each include that crosses
# a layer must fail with a line naming the file, and each the table allows must pass.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# expect pass|fail FILE INCLUDE-LINE
expect() {
  local want="$1" file="$2" line="$3"
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  local out got=pass
  out=$("$check" "$tree" 2>&1) || got=fail
  if [ "$got" != "$want" ] || { [ "$want" = fail ] && [[ "$out" != *"$file"* ]]; }; then
    echo "FAILED: $file with '$line': wanted $want, got $got: $out"
    failures=$((failures + 1))
  fi
}

expect fail show/scene.cpp            '#include "machine/machine.h"'
expect fail finale/x.cpp              '#include <unistd.h>'
expect fail vga/x.cpp                 '#include "display/colour.h"'
expect fail display/x.cpp             '#include "machine/machine.h"'
expect fail display/x.cpp             '#include "../machine/machine.h"'
expect fail display/x.cpp             '#include <fcntl.h>'
expect fail interface/x.h             '#include "vga/vga_adapter.h"'
expect fail os/posix/x.cpp            '#include "machine/drive_c.h"'
expect fail machine/x.cpp             '#include "hosts/window/canvas.h"'
expect fail hosts/window/x.cpp        '#include "hosts/terminal/picture.h"'
expect fail hosts/sound/x.cpp         '#include "hosts/window/canvas.h"'
expect fail hosts/capture/capture.cpp '#include "app/program.h"'
expect fail newfolder/x.cpp           '#include <vector>'
expect pass hosts/capture/main.cpp    '#include "app/program.h"'
expect pass hosts/terminal/x.cpp      '#include "hosts/console/console_stream.h"'
expect pass display/png.cpp           '#include <png.h>'
expect pass show/scene.cpp            '#include "interface/machine_services.h"'
expect fail machine/x.cpp             '#include <unistd.h>'
expect pass tests/x_test.cpp          '#include "app/program.h"'

[ "$failures" -eq 0 ] && echo "all planted includes judged as the table says"
exit $((failures > 0))
