#!/usr/bin/env bash
# Times two commands against each other in pairs: each pair runs both back
# to back, the first pair A then B, the next B then A, and so on, so that a
# machine that speeds up or slows down weighs on both alike. One warm-up run
# of each comes first.
#
#   bash bench/paired_runs.sh <pairs> '<command A>' '<command B>'
#
# Prints one line: median seconds of A, of B, the median of the per-pair
# ratios A / B, and the median peak resident memory of A and of B in MB.
# Both commands run under bash -c in the current folder, their output
# dropped. Sourced by compare_tools.sh for its PairedRuns function.
set -euo pipefail

# Seconds (wall clock) and peak resident kB of one run of `command`.
TimeOnce() {
  local command=$1 start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o peak.txt bash -c "$command" > /dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -n 1 peak.txt)"
}

Median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# PairedRuns <pairs> <command A> <command B>: the line described above.
PairedRuns() {
  local pairs=$1 a=$2 b=$3 i ta tb ma mb
  local times_a=() times_b=() ratios=() peaks_a=() peaks_b=()
  bash -c "$a" > /dev/null 2>&1 || true
  bash -c "$b" > /dev/null 2>&1 || true
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      read -r ta ma < <(TimeOnce "$a")
      read -r tb mb < <(TimeOnce "$b")
    else
      read -r tb mb < <(TimeOnce "$b")
      read -r ta ma < <(TimeOnce "$a")
    fi
    times_a+=("$ta") times_b+=("$tb") peaks_a+=("$ma") peaks_b+=("$mb")
    ratios+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.4f", x / y }')")
  done
  printf '%.3f %.3f %.3f %d %d\n' \
    "$(printf '%s\n' "${times_a[@]}" | Median)" "$(printf '%s\n' "${times_b[@]}" | Median)" \
    "$(printf '%s\n' "${ratios[@]}" | Median)" \
    "$(($(printf '%s\n' "${peaks_a[@]}" | Median | cut -d. -f1) / 1024))" \
    "$(($(printf '%s\n' "${peaks_b[@]}" | Median | cut -d. -f1) / 1024))"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  if [[ $# -ne 3 ]]; then
    echo "usage: bash bench/paired_runs.sh <pairs> '<command A>' '<command B>'" >&2
    exit 2
  fi
  PairedRuns "$@"
fi
