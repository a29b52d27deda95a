#!/usr/bin/env bash
# How well zem_rot --find-skew finds the skew of document pages, beside
# Leptonica's sweep and search (pixFindSkewSweepAndSearch over +-45
# degrees) and ImageMagick's -deskew 40% on the same pages.
#
#   bench/skew_accuracy.sh [ZEM_ROT] [PAGES_DIR]
#
# Makes the pages with bench/make_pages.py (60 pages, seed SKEW_SEED or 25,
# each as G4 TIFF, grey PNG and colour JPEG; with SKEW_KINDS=1 the page
# kinds that set lacks instead: ruled lines at 2000 to 9000 pixels, a photo
# with three lines of text, low contrast, pages turned past 45 degrees)
# unless PAGES_DIR holds them already, runs every tool once on every page,
# and prints one table: the error against the angle each page was turned
# by (degrees, modulo a quarter turn), the share within 0.1 degree, the
# pages for which no angle came, and the whole process's time per page
# (wall clock and processor, median). The two pages without lines (blank,
# photo) are listed apart: a tool should say it found nothing.
#
# ImageMagick reports the skew it measured in %[deskew:angle], positive for
# lines that fall to the right (it turns by that angle clockwise); the
# angle zem_rot takes to straighten a page is counter-clockwise, so the
# script compares zem_rot's answer with the opposite of ImageMagick's.
# Leptonica's answers come from bench/leptonica_pages.c, built here, which
# turns them into zem_rot's terms. Set SKEW_TOOLS (default "zem lept
# magick") to choose the tools, SKEW_WORST=N to list more of zem_rot's
# largest errors.
#
# Needs (Debian): python3-pil, python3-numpy, fonts-dejavu-core and
# fonts-liberation for the pages, libleptonica-dev and imagemagick for the
# comparison. Times are of whole runs on whatever else the machine is
# doing: run it on a quiet machine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zem_rot=${1:-$here/../build/cli/zem_rot}
pages=${2:-${TMPDIR:-/tmp}/zem_rot_skew_pages}
tools=${SKEW_TOOLS:-zem lept magick}
convert=/usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results

[[ -x $zem_rot ]] || { echo "skew_accuracy: no program at $zem_rot; build it first" >&2; exit 1; }
if [[ " $tools " == *" magick "* && ! -x $convert ]]; then
  echo "skew_accuracy: $convert is missing; apt-get install imagemagick (or SKEW_TOOLS=zem)" >&2
  exit 1
fi
if [[ " $tools " == *" lept "* ]]; then
  cc -O2 "$here/leptonica_pages.c" -llept -o "$work/leptonica_pages" ||
    { echo "skew_accuracy: cannot build leptonica_pages; apt-get install libleptonica-dev (or SKEW_TOOLS=zem)" >&2; exit 1; }
fi
if [[ ! -f $pages/truth.tsv ]]; then
  kinds=()
  [[ ${SKEW_KINDS:-} == 1 ]] && kinds=(--kinds)
  /usr/bin/python3 "$here/make_pages.py" "$pages" --seed "${SKEW_SEED:-25}" "${kinds[@]}" > /dev/null
fi

# One run: prints "tool form name truth answer wall cpu" (answer "-" when
# the tool gave none).
run() {
  local tool=$1 file=$2 name=$3 truth=$4 form=${2##*.} answer start end times
  times=$(mktemp)
  start=$(date +%s.%N)
  if [[ $tool == zem ]]; then
    answer=$(/usr/bin/time -f '%U %S' -o "$times" "$zem_rot" --find-skew "$file" 2>/dev/null) || answer=-
  elif [[ $tool == lept ]]; then
    answer=$(/usr/bin/time -f '%U %S' -o "$times" "$work/leptonica_pages" skew "$file" 2>/dev/null) || answer=-
  else
    answer=$(/usr/bin/time -f '%U %S' -o "$times" "$convert" "$file" -deskew 40% -format '%[deskew:angle]' info: \
               2>/dev/null) || answer=-
    [[ $answer == - || -z $answer ]] && answer=- || answer=$(awk -v a="$answer" 'BEGIN { printf "%.4f", -a }')
  fi
  end=$(date +%s.%N)
  local cpu
  cpu=$(awk '{ print $1 + $2 }' "$times" 2>/dev/null | tail -1)
  rm -f "$times"
  echo "$tool $form $name $truth ${answer:--} $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') ${cpu:-0}"
}

while IFS=$'\t' read -r name layout dpi truth; do
  for form in tif png jpg; do
    [[ -f $pages/$name.$form ]] || continue
    for tool in $tools; do
      run "$tool" "$pages/$name.$form" "$name" "$truth" >> "$results"
    done
  done
done < "$pages/truth.tsv"

/usr/bin/python3 - "$results" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
names = {"zem": "zem_rot --find-skew", "lept": "Leptonica sweep and search", "magick": "ImageMagick -deskew 40%"}
def error(r):
    e = abs(float(r[4]) - float(r[3])) % 90
    return min(e, 90 - e)
def pct(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    i = int(k)
    return values[i] if i + 1 >= len(values) else values[i] + (values[i + 1] - values[i]) * (k - i)
print("| tool | form | pages | median error | 95th percentile | max | within 0.1 deg | no answer | wall s/page | CPU s/page |")
print("|---|---|---|---|---|---|---|---|---|---|")
for tool in ["zem", "lept", "magick"]:
    for form in ["tif", "png", "jpg", "all"]:
        mine = [r for r in rows if r[0] == tool and (form == "all" or r[1] == form) and r[3] != "none"]
        if not mine:
            continue
        errors = [error(r) for r in mine if r[4] != "-"]
        missing = sum(1 for r in mine if r[4] == "-")
        within = sum(1 for e in errors if e <= 0.1)
        wall = statistics.median(float(r[5]) for r in mine)
        cpu = statistics.median(float(r[6]) for r in mine)
        if errors:
            line = "%.4f | %.4f | %.4f" % (statistics.median(errors), pct(errors, 0.95), max(errors))
        else:
            line = "- | - | -"
        print("| %s | %s | %d | %s | %d %% | %d | %.3f | %.3f |" % (
            names[tool], "every form" if form == "all" else form, len(mine), line,
            round(100.0 * within / len(mine)), missing, wall, cpu))
print()
print("Pages without lines (a tool should give no angle):")
for r in rows:
    if r[3] == "none":
        print("  %s %s.%s: %s" % (names[r[0]], r[2], r[1], "no angle" if r[4] == "-" else r[4]))
worst = sorted((error(r), r) for r in rows if r[0] == "zem" and r[3] != "none" and r[4] != "-")[-int(__import__("os").environ.get("SKEW_WORST", "5")):]
print()
print("zem_rot's largest errors:")
for e, r in reversed(worst):
    print("  %s.%s truth %s found %s (error %.4f)" % (r[2], r[1], r[3], r[4], e))
EOF
