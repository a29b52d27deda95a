#!/usr/bin/env bash
# How well zem_rot --find-orientation tells which way is up, beside
# Leptonica's pixOrientDetect (with makeOrientDecision) on the same pages.
#
#   bench/orientation_accuracy.sh [ZEM_ROT] [PAGES_DIR]
#
# Makes the pages with bench/make_pages.py --orientation (30 pages of prose,
# two columns and tables, seed ORIENT_SEED or 8181, turned by up to 5
# degrees and then by each quarter turn, each as G4 TIFF, grey PNG and
# colour JPEG) unless PAGES_DIR holds them already, runs both tools once on
# every page and prints, per tool and form, how many pages got the right
# quarter turn, a wrong one, "unsure", or no answer, and the whole
# process's time per page (median); then zem_rot's pages without the right
# answer. Leptonica's answers come from
# bench/leptonica_pages.c, built here; set ORIENT_TOOLS=zem to run zem_rot
# alone.
#
# Needs (Debian): python3-pil, python3-numpy, fonts-dejavu-core and
# fonts-liberation for the pages, libleptonica-dev for the comparison.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zem_rot=${1:-$here/../build/cli/zem_rot}
pages=${2:-${TMPDIR:-/tmp}/zem_rot_orientation_pages}
tools=${ORIENT_TOOLS:-zem lept}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ -x $zem_rot ]] || { echo "orientation_accuracy: no program at $zem_rot; build it first" >&2; exit 1; }
if [[ " $tools " == *" lept "* ]]; then
  cc -O2 "$here/leptonica_pages.c" -llept -o "$work/leptonica_pages" ||
    { echo "orientation_accuracy: cannot build leptonica_pages; apt-get install libleptonica-dev" >&2; exit 1; }
fi
if [[ ! -f $pages/truth.tsv ]]; then
  /usr/bin/python3 "$here/make_pages.py" "$pages" --orientation --pages 30 --seed "${ORIENT_SEED:-8181}" > /dev/null
fi

# One run: prints "tool form name truth answer wall" (answer "-" when the
# tool gave none).
while IFS=$'\t' read -r name layout dpi truth; do
  for form in tif png jpg; do
    [[ -f $pages/$name.$form ]] || continue
    for tool in $tools; do
      start=$(date +%s.%N)
      if [[ $tool == zem ]]; then
        answer=$("$zem_rot" --find-orientation "$pages/$name.$form" 2>/dev/null) || answer=-
      else
        answer=$("$work/leptonica_pages" orient "$pages/$name.$form" 2>/dev/null) || answer=-
      fi
      end=$(date +%s.%N)
      echo "$tool $form $name $truth ${answer:--} $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')"
    done
  done
done < "$pages/truth.tsv" > "$work/results"

/usr/bin/python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
names = {"zem": "zem_rot --find-orientation", "lept": "Leptonica pixOrientDetect"}
print("| tool | form | pages | right | wrong | unsure | no answer | wall s/page |")
print("|---|---|---|---|---|---|---|---|")
for tool in ["zem", "lept"]:
    for form in ["tif", "png", "jpg", "all"]:
        mine = [r for r in rows if r[0] == tool and (form == "all" or r[1] == form)]
        if not mine:
            continue
        right = sum(1 for r in mine if r[4] == r[3])
        unsure = sum(1 for r in mine if r[4] == "unsure")
        missing = sum(1 for r in mine if r[4] == "-")
        wrong = len(mine) - right - unsure - missing
        print("| %s | %s | %d | %.1f %% | %d | %d | %d | %.3f |" % (
            names[tool], "every form" if form == "all" else form, len(mine), 100.0 * right / len(mine), wrong,
            unsure, missing, statistics.median(float(r[5]) for r in mine)))
missed = [r for r in rows if r[0] == "zem" and r[4] != r[3]]
if missed:
    print()
    print("zem_rot's pages without the right answer:")
    for r in missed:
        print("  %s.%s truth %s found %s" % (r[2], r[1], r[3], r[4]))
PY
