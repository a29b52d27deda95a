#!/usr/bin/env bash
# How far the largest crop window falls short of the closed form of the
# largest axis-aligned rectangle in the turned picture, for every filter:
# median, 95th percentile and largest shortfall in pixels (the larger of
# the window's two sides' shortfalls below the closed form rounded down),
# and how many cases have no window at all.
#
#   bench/crop_shortfall.sh [BUILD_DIR] [CASES] [SEED]
#
# Runs BUILD_DIR/bench/crop_shortfall (default build/, 400 cases, seed 1)
# on pictures of 64 to 2000 pixels a side turned by 0.2 to 45 degrees
# either way (a fifth of them a quarter turn more), 24-bit, and on the same
# cases 8-bit grey and float (whose windows keep clear of every tap). The windows depend on the picture's type, depth and
# size alone, so the table is the same on any machine; only the time it
# takes is not.
set -euo pipefail

build=${1:-build}
cases=${2:-400}
seed=${3:-1}
tool="$build/bench/crop_shortfall"
if [[ ! -x $tool ]]; then
  echo "no $tool: build the project with its benchmarks first" >&2
  exit 2
fi
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
start=$EPOCHREALTIME
"$tool" "$cases" "$seed" 24
"$tool" "$cases" "$seed" 8
"$tool" "$cases" "$seed" float
end=$EPOCHREALTIME
echo "$(echo "$end - $start" | bc) s"
