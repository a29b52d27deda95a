#!/usr/bin/env bash
# Times runs of many pictures (--out-dir) against the ways of doing the same
# without it, in pairs alternating (bench/paired_runs.sh), and measures the
# memory a run of big pictures holds against its budget.
#
#   bash bench/batch_speed.sh [zem_rot] [pairs]   (default build/cli/zem_rot, 5)
#
# Writes bench/batch_speed.md: the date, the machine and a table of median
# seconds and ratios for
#   - 200 JPEGs of 640 x 480 turned by 30 degrees into a folder: --out-dir
#     against a shell loop of runs of one, `mogrify -path out -rotate 30`
#     and `xargs -P$(nproc)` of runs of one;
#   - 60 scanned pages (2480 x 3508 grey PNG, made by bench/make_pages.py)
#     straightened with --deskew --out-dir against a shell loop;
#   - 20 pictures of 6000 x 4000: the peak of the summed resident memory of
#     the run's processes (sampled every 10 ms from /proc), beside the
#     budget, at a budget of several pictures and at one below a single
#     picture's need (which turns them one at a time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zem=$(realpath "${1:-build/cli/zem_rot}")
pairs=${2:-5}
source "$here/paired_runs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cores=$(nproc)
load_start=$(cut -d' ' -f1 /proc/loadavg)

echo "making the pictures in $work" >&2
mkdir photos pages big
for k in $(seq 0 9); do convert -seed "$k" -size 640x480 plasma:fractal -quality 85 "photos/p$k.jpg"; done
for k in $(seq 10 199); do cp "photos/p$((k % 10)).jpg" "photos/p$k.jpg"; done
/usr/bin/python3 "$here/make_pages.py" made --pages 20 > /dev/null
n=0
for page in made/*.png; do
  for copy in 0 1 2; do
    ((n < 60)) || break
    convert "$page" -colorspace Gray -resize '2480x3508!' -depth 8 "pages/s$n.png"
    n=$((n + 1))
  done
done
"$(dirname "$zem")/../bench/make_bench_picture" 6000 4000 big/b0.tif 24 2> /dev/null ||
  convert -size 6000x4000 gradient:red-blue -depth 8 big/b0.tif
for k in $(seq 1 19); do ln big/b0.tif "big/b$k.tif"; done

rows=()
Row() { # <what> <command A> <command B> <target>
  local line
  rm -rf out
  line=$(PairedRuns "$pairs" "rm -rf out; mkdir out; $2" "rm -rf out; mkdir out; $3")
  read -r ta tb ratio _ _ <<< "$line"
  rows+=("| $1 | $ta | $tb | $(awk -v r="$ratio" 'BEGIN { printf "%.1f", 1 / r }') x | $4 |")
  echo "${rows[-1]}" >&2
}
batch="$zem --quiet --out-dir=out photos/*.jpg 30"
Row "200 JPEGs: --out-dir vs a shell loop" "$batch" \
  "for f in photos/*.jpg; do b=\${f##*/}; $zem --quiet \$f 30 -o out/\${b%.jpg}.tif; done" "5 x"
Row "200 JPEGs: --out-dir vs mogrify -path" "$batch" "mogrify -path out -format tif -rotate 30 photos/*.jpg" "10 x"
Row "200 JPEGs: --out-dir vs xargs -P$cores" "$batch" \
  "printf '%s\n' photos/*.jpg | xargs -P$cores -I{} sh -c 'b=\$(basename {} .jpg); $zem --quiet {} 30 -o out/\$b.tif'" "1.5 x"
Row "60 pages: --deskew --out-dir vs a shell loop" "$zem --quiet --deskew --out-dir=out pages/*.png" \
  "for f in pages/*.png; do b=\${f##*/}; $zem --quiet --deskew \$f -o out/\${b%.png}.tif; done" "5 x"

# The peak of the summed resident memory of `$1`'s process tree, in MB.
PeakMemory() {
  bash -c "$1" > /dev/null 2>&1 &
  local top=$! peak=0 sum pid rss
  while kill -0 "$top" 2> /dev/null; do
    sum=0
    for pid in $top $(pgrep -P "$top"); do
      rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
      sum=$((sum + ${rss:-0}))
    done
    ((sum > peak)) && peak=$sum
    sleep 0.01
  done
  wait "$top" || true
  echo $((peak / 1024))
}
# 6G holds several pictures at once; 1M less than one, so they go one at a time.
memory_rows=()
for budget in 6G 1M; do
  rm -rf out
  start=$EPOCHREALTIME
  peak=$(PeakMemory "exec $zem --quiet --memory=$budget --out-dir=out big/*.tif 30")
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  memory_rows+=("| --memory=$budget | $peak MB | $(ls out | wc -l) of 20 | $seconds s |")
  echo "${memory_rows[-1]}" >&2
done
available=$(awk '/^MemAvailable/ { printf "%d", $2 / 1024 }' /proc/meminfo)

{
  echo "# Runs of many pictures"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -n): $cores cores, $(awk '/^model name/ { sub(/.*: /, ""); print; exit }' /proc/cpuinfo)," \
       "load average $load_start at the start and $(cut -d' ' -f1 /proc/loadavg) at the end; $pairs pairs alternating, medians."
  echo
  echo "| what | --out-dir s | other s | speed-up | wanted |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "20 pictures of 6000 x 4000 (24 bits, TIFF), turned by 30 degrees; the machine had $available MB available."
  echo
  echo "| budget | peak of the summed resident memory | results | time |"
  echo "|---|---|---|---|"
  printf '%s\n' "${memory_rows[@]}"
} > "$here/batch_speed.md"
cat "$here/batch_speed.md"
