#!/usr/bin/env bash
# Times whole runs of zem_rot reading TIFFs and PNGs against libvips doing
# the same job, in paired alternating runs (bench/paired_runs.sh): a
# 6000 x 4000 24-bit picture, uncompressed and LZW-coded with the horizontal
# predictor (as libvips writes it, 128 rows a strip), each turned by 30
# degrees into an LZW TIFF, the LZW one copied at angle 0 and the
# uncompressed one turned by 90 degrees; and the picture as a PNG (as
# libvips writes it) copied at angle 0 into an uncompressed TIFF. With
# ZEM_BASE set to another zem_rot binary, that one is timed against the new
# one on the same jobs.
#
#   bash bench/tiff_read.sh [pairs]
#
# Prints one table row per job: seconds of zem_rot, of the other, the
# median of the per-pair ratios, and the median peak resident memory of each.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-9}
source bench/paired_runs.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "${JOBS:-8}" --target zem_rot make_bench_picture > /dev/null
zem_rot=$(pwd)/build/cli/zem_rot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/make_bench_picture 6000 4000 "$work/plain.tif" 24 2> /dev/null
vips copy "$work/plain.tif" "$work/lzw.tif[compression=lzw,predictor=horizontal]"
vips copy "$work/plain.tif" "$work/in.png"
cd "$work"

machine="$(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $machine; load average $(cut -d' ' -f1-3 /proc/loadavg); $pairs pairs"
echo
echo "| job | zem_rot s | other | other s | ratio | zem_rot MB | other MB |"
echo "|---|---|---|---|---|---|---|"
row() {
  local job=$1 mine=$2 name=$3 other=$4 a b r ma mb
  read -r a b r ma mb < <(PairedRuns "$pairs" "$mine" "$other")
  echo "| $job | $a | $name | $b | $r | $ma | $mb |"
}
out="out.tif[compression=lzw,predictor=horizontal]"
row "LZW+predictor TIFF -> LZW TIFF, 30 degrees" "$zem_rot lzw.tif 30" "vips rotate" "vips rotate lzw.tif '$out' 330"
row "uncompressed TIFF -> LZW TIFF, 30 degrees" "$zem_rot plain.tif 30" "vips rotate" "vips rotate plain.tif '$out' 330"
row "LZW+predictor TIFF -> LZW TIFF, angle 0" "$zem_rot lzw.tif 0" "vips copy" "vips copy lzw.tif '$out'"
row "uncompressed TIFF -> LZW TIFF, 90 degrees" "$zem_rot plain.tif 90" "vips rot d90" "vips rot plain.tif '$out' d90"
row "PNG -> uncompressed TIFF, angle 0" "$zem_rot --compression=none in.png 0" "vips copy" "vips copy in.png out.tif"
if [[ -n "${ZEM_BASE:-}" ]]; then
  row "LZW+predictor TIFF -> LZW TIFF, 30 degrees" "$zem_rot lzw.tif 30" "ZEM_BASE" "$ZEM_BASE lzw.tif 30"
  row "uncompressed TIFF -> LZW TIFF, 30 degrees" "$zem_rot plain.tif 30" "ZEM_BASE" "$ZEM_BASE plain.tif 30"
  row "LZW+predictor TIFF -> LZW TIFF, angle 0" "$zem_rot lzw.tif 0" "ZEM_BASE" "$ZEM_BASE lzw.tif 0"
  row "uncompressed TIFF -> LZW TIFF, 90 degrees" "$zem_rot plain.tif 90" "ZEM_BASE" "$ZEM_BASE plain.tif 90"
  row "PNG -> uncompressed TIFF, angle 0" "$zem_rot --compression=none in.png 0" "ZEM_BASE" \
    "$ZEM_BASE --compression=none in.png 0"
fi
