#!/usr/bin/env bash
# Fails when a file crosses the layers. The table below says, for each folder, which of the
# project's folders its files may include and which system headers: "std" is the standard
# library alone, "std+" that and the named libraries' headers, "any" whatever it needs.
# Outside the table's folders only tests/, bench/ and tools/ hold code, and they may include
# anything; nothing but an executable's main.cpp (or a test or benchmark) includes app/.
#
# Usage: tools/check_layers.sh [ROOT]   (ROOT: the tree to check, the project by default)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

core="app draw show finale defrag"
shared="hosts/sound hosts/console hosts/messages hosts/recorder hosts/session"
below_hosts="interface vga display machine os"
# folder          | project folders it may include                        | system headers
table="
app               | $core interface                                       | std
draw              | $core interface                                       | std
show              | $core interface                                       | std
finale            | $core interface                                       | std
defrag            | $core interface                                       | std
interface         | interface                                             | std
vga               | interface vga                                         | std
display           | interface vga display                                 | std+ png.h zlib.h stb_image_write.h emmintrin.h
os                | os                                                    | any
machine           | interface vga machine os                              | std
hosts/sound       | $below_hosts $shared                                  | any
hosts/console     | $below_hosts $shared                                  | std
hosts/messages    | $below_hosts $shared                                  | std
hosts/recorder    | $below_hosts $shared                                  | std
hosts/session     | $below_hosts $shared                                  | std
hosts/capture     | $below_hosts $shared hosts/capture app                | any
hosts/window      | $below_hosts $shared hosts/window                     | any
hosts/terminal    | $below_hosts $shared hosts/terminal                   | any
hosts/web         | $below_hosts $shared hosts/web app                    | any
hosts/windows     | $below_hosts $shared hosts/windows app                | any
hosts/player      | $below_hosts $shared hosts/player hosts/window hosts/terminal app | any
"

declare -A allowed_of system_of
while IFS='|' read -r folder allowed system; do
  folder=$(xargs <<<"$folder")
  [ -n "$folder" ] || continue
  allowed_of[$folder]=" $(xargs <<<"$allowed") "
  system_of[$folder]=$(xargs <<<"$system")
done <<<"$table"

# The folder of the table a file lies in: the longest that holds it.
row_of() {
  local file="$1" best="" folder
  for folder in "${!allowed_of[@]}"; do
    if [[ "$file" == "$folder/"* && ${#folder} -gt ${#best} ]]; then best="$folder"; fi
  done
  echo "$best"
}

# The folder an included project header lies in, as the table names folders.
folder_of() {
  local header="$1"
  case "$header" in
    *..*) echo "" ;;
    hosts/*/*) local rest="${header#hosts/}"; echo "hosts/${rest%%/*}" ;;
    */*) echo "${header%%/*}" ;;
    *) echo "" ;;
  esac
}

list_files() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 && [ "$(git -C "$root" rev-parse --show-toplevel)" = "$root" ]; then
    git ls-files '*.cpp' '*.h'
  else
    find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||'
  fi
}

status=0
fail() { echo "$1" >&2; status=1; }

while IFS= read -r file; do
  case "$file" in tests/* | bench/* | tools/*) continue ;; esac
  folder=$(row_of "$file")
  if [ -z "$folder" ]; then
    fail "$file: its folder is not in the layer table of tools/check_layers.sh"
    continue
  fi
  allowed="${allowed_of[$folder]}"
  read -r -a system <<<"${system_of[$folder]}"
  while IFS= read -r header; do
    [ -n "$header" ] || continue
    [[ "$header" != */* && -f "$(dirname "$file")/$header" ]] && continue  # a header beside it, by its own name
    target=$(folder_of "$header")
    if [[ "$target" == app && "$(basename "$file")" != main.cpp && " $core " != *" $folder "* ]]; then
      fail "$file includes $header: only the executables' mains start the program"
    elif [[ -z "$target" || "$allowed" != *" $target "* ]]; then
      fail "$file includes $header: $folder may include only ${allowed# }"
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
  [ "${system[0]}" = any ] && continue
  while IFS= read -r header; do
    [ -n "$header" ] || continue
    # The standard library's headers have plain names: <vector>, <cstdint>.
    [[ "$header" =~ ^[a-z_]+$ ]] && continue
    [[ " ${system[*]:1} " == *" $header "* ]] && continue
    fail "$file includes <$header>: $folder includes no system header but the standard library's${system[1]:+ and ${system[*]:1}}"
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/p' "$file")
done < <(list_files)
exit $status
