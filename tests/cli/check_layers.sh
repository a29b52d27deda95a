#!/usr/bin/env bash
# The program's parts include only downwards:
#   main.cpp (and the other files at the top of cli/)
#   > batch (many pictures in one run)
#   > process (the supervisor and its worker), command (the command line)
#   > job (one run: load, turn, save)
#   > options (the options, their table and help)
#   > tiff (the program's own TIFF writer)
#   > files (streams and files), text (words and numbers), image (the
#     owners of the image library's objects)
# A part may include its own headers and those of any lower part; parts on
# one level stay apart, and nothing includes the top. A new part (a folder
# not named here) may sit at any level: its includes and the ones it
# receives must not close a loop with the order above. Includes of anything
# outside cli/ (the engine, the libraries) are not looked at.
#
#   check_layers.sh CLI_FOLDER   lists every include that goes upwards or
#                                sideways, and every loop through a new
#                                part; status 1 when there is any
# Before looking at CLI_FOLDER, the check runs itself on made-up trees, and
# fails unless it finds the faults put in them and nothing in a sound one.
set -euo pipefail

# The level of a known part: "." for the files at the top of cli/; empty for
# a new part.
level() {
  case "$1" in
    .) echo 60 ;;
    batch) echo 55 ;;
    process | command) echo 50 ;;
    job) echo 40 ;;
    options) echo 30 ;;
    tiff) echo 20 ;;
    files | text | image) echo 0 ;;
    *) echo "" ;;
  esac
}
known_parts=(. batch process command job options tiff files text image)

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

# Every include of `root` from one part into another, one per line:
# "<including part> <included part> <file>:<line> <included path>".
crossings() {
  local root=$1 file relative from dir line target resolved to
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
      if [ -n "$to" ] && [ "$to" != "$from" ]; then
        echo "$from $to cli/$relative:$line $resolved"
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
  done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
}

name_of() { [ "$1" = . ] && echo main || echo "$1"; }

# Prints one line per include of `root` that breaks the order.
violations() {
  local root=$1 from to where what known loop
  local -a new=()
  while read -r from to where what; do
    if [ -n "$(level "$from")" ] && [ -n "$(level "$to")" ]; then
      if [ "$(level "$to")" -ge "$(level "$from")" ]; then
        echo "$where: $(name_of "$from") includes $what, which is not below it"
      fi
    elif [ "$to" = . ]; then
      echo "$where: $from includes $what, at the top of cli/"
    else
      new+=("$from $to $where $what")
    fi
  done < <(crossings "$root")
  [ ${#new[@]} -gt 0 ] || return 0
  # The known order and the new parts' includes, sorted together: a loop
  # means that a new part sits both above and below another part.
  known=$(for upper in "${known_parts[@]}"; do for lower in "${known_parts[@]}"; do
            if [ "$(level "$upper")" -gt "$(level "$lower")" ]; then echo "$upper $lower"; fi
          done; done)
  loop=$( { echo "$known"; printf '%s\n' "${new[@]}" | cut -d' ' -f1,2; } | tsort 2>&1 > /dev/null |
          sed -n 's/^tsort: \([^-][^:]*\)$/\1/p' | tr '\n' ' ' || true)
  if [ -n "$loop" ]; then
    for entry in "${new[@]}"; do
      read -r from to where what <<< "$entry"
      case " $loop " in *" $from "*) case " $loop " in *" $to "*)
        echo "$where: $(name_of "$from") includes $what, closing a loop of parts ($loop)" ;;
      esac ;; esac
    done
  fi
}

self_check() {
  local tree
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree/process" "$tree/command" "$tree/options" "$tree/job" "$tree/tiff" "$tree/files" "$tree/text" \
           "$tree/image" "$tree/extra"
  printf '#include "process/supervisor.h"\n#include "command/line.h"\n#include "extra/read.h"\n' > "$tree/main.cpp"
  printf '#include "job/picture_job.h"\n#include "files/input_file.h"\n' > "$tree/process/supervisor.h"
  printf '#include "options/table.h"\n#include "text/report.h"\n' > "$tree/command/line.h"
  printf '#include "tiff/compression.h"\n' > "$tree/options/table.h"
  : > "$tree/tiff/compression.h"
  printf '#include "options/table.h"\n#include "text/report.h"\n#include "tiff/writer.h"\n#include "image/image.h"\n' \
    > "$tree/job/picture_job.h"
  printf '#include "files/input_file.h"\n#include "image/image.h"\n' > "$tree/tiff/writer.h"
  printf '#include "job/run_options.h"\n' > "$tree/extra/read.h"
  : > "$tree/job/run_options.h"
  : > "$tree/image/image.h"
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
  printf '#include "job/picture_job.h"\n' >> "$tree/tiff/writer.h"
  printf '#include "extra/read.h"\n' >> "$tree/job/run_options.h"
  if [ "$(violations "$tree" | wc -l)" -ne 5 ]; then
    echo "check_layers: of two upward, a sideways and a looping include in a made-up tree, some went unseen:" >&2
    violations "$tree" >&2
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
