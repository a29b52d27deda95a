#!/usr/bin/env bash
# The program's parts include only downwards:
#   main.cpp > process > job > (parts below job, e.g. tiff) > files, text
# A part may include its own headers and those of any lower part; parts on
# the same level (files and text) stay apart. Includes of anything outside
# cli/ (the engine, the libraries) are not looked at.
#
#   check_layers.sh CLI_FOLDER   lists every include that goes upwards or
#                                sideways; status 1 when there is any
# Before looking at CLI_FOLDER, the check runs itself on a small made-up
# tree with an upward and a sideways include, and fails unless it finds both.
set -euo pipefail

# The level of a part: a top-level file of cli/ (main.cpp and its header)
# is the top; a folder not named here lies below job and above the bottom.
level() {
  case "$1" in
    .) echo 40 ;;
    process) echo 30 ;;
    job) echo 20 ;;
    files | text) echo 0 ;;
    *) echo 10 ;;
  esac
}

# The part (first folder under cli/, or "." for a top-level file) of the
# path `$2` relative to the cli folder `$1`; empty when `$2` is not in it.
part_of() {
  local root=$1 path=$2
  [ -e "$root/$path" ] || return 0
  case "$path" in
    */*) echo "${path%%/*}" ;;
    *) echo . ;;
  esac
}

# Prints one line per include of `root` that breaks the order.
violations() {
  local root=$1 file relative from target dir resolved to
  while IFS= read -r file; do
    relative=${file#"$root"/}
    from=$(part_of "$root" "$relative")
    dir=$(dirname "$relative")
    while IFS=: read -r line target; do
      # Resolved as the compiler does: beside the including file first,
      # then from the top of cli/.
      if [ -e "$root/$dir/$target" ]; then
        resolved=$(realpath -m --relative-to="$root" "$root/$dir/$target")
      else
        resolved=$(realpath -m --relative-to="$root" "$root/$target")
      fi
      case "$resolved" in ../*) continue ;; esac
      to=$(part_of "$root" "$resolved")
      [ -n "$to" ] || continue
      [ "$to" = "$from" ] && continue
      if [ "$(level "$to")" -ge "$(level "$from")" ]; then
        echo "cli/$relative:$line: ${from/#./main} includes $resolved, which is not below it"
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
  done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
}

self_check() {
  local tree
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree/process" "$tree/job" "$tree/files" "$tree/text"
  printf '#include "process/supervisor.h"\n' > "$tree/main.cpp"
  printf '#include "job/picture_job.h"\n#include "files/input_file.h"\n' > "$tree/process/supervisor.h"
  printf '#include "text/report.h"\n' > "$tree/job/picture_job.h"
  printf '#include "report.h"\n' > "$tree/text/report.cpp"
  : > "$tree/text/report.h"
  printf '#include <cstdio>\n#include "zem_rotate.h"\n' > "$tree/files/input_file.h"
  if [ -n "$(violations "$tree")" ]; then
    echo "check_layers: a sound made-up tree was found at fault:" >&2
    violations "$tree" >&2
    return 1
  fi
  printf '#include "process/supervisor.h"\n' >> "$tree/job/picture_job.h"
  printf '#include "../text/report.h"\n' >> "$tree/files/input_file.h"
  if [ "$(violations "$tree" | wc -l)" -ne 2 ]; then
    echo "check_layers: an upward and a sideways include in a made-up tree went unseen" >&2
    return 1
  fi
}

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: check_layers.sh CLI_FOLDER" >&2
  exit 2
fi
self_check
found=$(violations "$(realpath "$1")")
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
