#!/usr/bin/env bash
# Turns the same pictures by the same angles with two zem_rot binaries and
# compares what they give: the exit status of every run and, for runs that
# write a picture, its pixels as read back through the image library (type,
# depth, size, palette, transparency and every page), not the file's bytes.
#
#   scripts/compare-binaries.sh OLD NEW
#
# The pictures are made by scripts/compare-binaries-pictures.cpp: 1, 8, 24
# and 32 bits, palettes with transparency, every sample type (16 and 32-bit
# integers, float, double, RGB16, RGBA16, RGBF, RGBAF), a TIFF of three
# pages, and JPEGs carrying EXIF orientations 2 to 8. Each is turned by
# many angles with the default options, then by a few angles with every
# filter and both crops. Prints one line per difference and a summary;
# status 0 only when every run is the same.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 OLD NEW" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++17 -O2 -Wall -Wextra -I "$here/../tests" -o "$work/pictures" "$here/compare-binaries-pictures.cpp" \
  -lfreeimage -ltiff
mkdir "$work/in" "$work/old" "$work/new"
mapfile -t inputs < <("$work/pictures" make "$work/in")

# From a hair off zero to past 315 degrees, both senses: exact quarter and
# half turns, hairs either side of them and of 45 degrees, and angles in
# every octant. (An angle of 0 is left out: older binaries refuse it.)
angles=(1e-7 -1e-7 0.5 7.25 30 -30 44.99 45 60.5 89.9999999 90 90.0000001 -90 135 180 200.7 270 -135.25 315.5 -315.5)

# The option runs: every filter and both crops (and a filter with a crop),
# over every picture by a few angles that are no quarter turn, since a
# quarter turn moves pixels whole whatever the filter.
option_sets=("--filter=classic" "--filter=cubic" "--filter=lanczos3" "--filter=best"
             "--crop=largest" "--crop=same" "--filter=lanczos3 --crop=same")
option_angles=(0.5 -30 44.99 200.7)

runs=0
compared=0
differences=0

# Turns $1 by $2 with both binaries, the rest of the words being options,
# and counts a difference in their status or their pictures.
compare_run() {
  local input=$1 angle=$2
  shift 2
  local what="$input $angle${*:+ $*}"
  runs=$((runs + 1))
  rm -f "$work/old/rotated.tif" "$work/new/rotated.tif"
  set +e
  (cd "$work/old" && "$old" "$@" "$work/in/$input" "$angle" >/dev/null 2>"$work/old/err")
  local old_status=$?
  (cd "$work/new" && "$new" "$@" "$work/in/$input" "$angle" >/dev/null 2>"$work/new/err")
  local new_status=$?
  set -e
  if [[ $old_status -ne $new_status ]]; then
    echo "$what: status $old_status (old), $new_status (new)"
    differences=$((differences + 1))
    return
  fi
  if [[ -e "$work/old/rotated.tif" || -e "$work/new/rotated.tif" ]]; then
    if [[ ! -e "$work/old/rotated.tif" || ! -e "$work/new/rotated.tif" ]]; then
      echo "$what: only one of the two wrote a picture"
      differences=$((differences + 1))
      return
    fi
    compared=$((compared + 1))
    if ! "$work/pictures" same "$work/old/rotated.tif" "$work/new/rotated.tif" 2>"$work/why"; then
      echo "$what: $(tail -n 1 "$work/why")"
      differences=$((differences + 1))
    fi
  fi
}

for input in "${inputs[@]}"; do
  for angle in "${angles[@]}"; do
    compare_run "$input" "$angle"
  done
  for options in "${option_sets[@]}"; do
    read -r -a words <<<"$options"
    for angle in "${option_angles[@]}"; do
      compare_run "$input" "$angle" "${words[@]}"
    done
  done
done

echo "compare-binaries: $runs runs of ${#inputs[@]} pictures (${#angles[@]} angles, then ${#option_sets[@]} option sets by ${#option_angles[@]} angles), $compared results compared, $differences different"
[[ $differences -eq 0 ]]
