#!/usr/bin/env bash
# Fails when a file crosses the layers: the program core (app/ draw/ show/ finale/ defrag/)
# may include only the standard library, its own headers and the two interfaces it is
# written against; outside the core only the executables' mains include app/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
core='^(app|draw|show|finale|defrag)/'
allowed='^(app|draw|show|finale|defrag)/[a-z_]+\.h$|^interface/(machine_services|video_hardware)\.h$'
while IFS= read -r file; do
  while IFS= read -r line; do
    header=$(sed -E 's/^#include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    if [[ "$file" =~ $core ]]; then
      [[ "$header" =~ $allowed ]] || { echo "$file includes $header: the core sees only the two interfaces" >&2; status=1; }
    elif [[ "$header" == app/* && "$(basename "$file")" != main.cpp && "$file" != tests/* && "$file" != bench/* ]]; then
      echo "$file includes $header: only the executables' mains start the program" >&2; status=1
    fi
  done < <(grep -E '^#include[[:space:]]*"' "$file" || true)
  # A system header inside the core is fine only from the standard library: no <SDL.h>, <png.h>...
  if [[ "$file" =~ $core ]]; then
    while IFS= read -r h; do
      [[ "$h" =~ ^[a-z_]+$ ]] || { echo "$file includes <$h>: not a standard library header" >&2; status=1; }
    done < <(grep -E '^#include[[:space:]]*<' "$file" | sed -E 's/^#include[[:space:]]*<([^>]+)>.*/\1/' || true)
  fi
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
exit $status
