#!/usr/bin/env bash
# Times zem_rot's JPEG runs against libvips and jpegtran in paired runs
# (bench/paired_runs.sh), on a 6000 x 4000 24-bit picture made by
# make_bench_picture and coded at quality 90 (4:2:0) by cjpeg:
#
#   bash bench/jpeg_runs.sh [pairs]       5 pairs unless told otherwise
#
# JPEG -> LZW TIFF and JPEG -> JPEG q90 at 30 degrees against `vips rotate`
# (and the uncompressed TIFF -> LZW TIFF turn, to show how busy the machine
# is), and the lossless quarter turn against jpegtran making the same move. Prints one
# line per comparison: zem_rot's median seconds, the other's, the median
# ratio, and both peak memories in MB. Builds zem_rot in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
source bench/paired_runs.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "${JOBS:-8}" --target zem_rot make_bench_picture > /dev/null
zem_rot=$(pwd)/build/cli/zem_rot
maker=$(pwd)/build/bench/make_bench_picture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$maker" 6000 4000 in.tif 24 2> /dev/null
vips copy in.tif in.ppm
cjpeg -quality 90 in.ppm > in.jpg
rm in.ppm

echo "machine: $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(date -u '+%Y-%m-%d %H:%M UTC')"
# The same turn of the uncompressed TIFF, for how busy the machine is.
echo "TIFF -> LZW TIFF, 30:      $(PairedRuns "$pairs" "$zem_rot --quiet in.tif 30 -o z.tif" "vips rotate in.tif v.tif[compression=lzw] 330")"
echo "JPEG q90 -> LZW TIFF, 30:  $(PairedRuns "$pairs" "$zem_rot --quiet in.jpg 30 -o z.tif" "vips rotate in.jpg v.tif[compression=lzw] 330")"
echo "JPEG q90 -> JPEG q90, 30:  $(PairedRuns "$pairs" "$zem_rot --quiet in.jpg 30 -o z.jpg -q 90" "vips rotate in.jpg v.jpg[Q=90] 330")"
echo "JPEG -> JPEG, 90 lossless: $(PairedRuns "$pairs" "$zem_rot --quiet in.jpg 90 -o z.jpg" "jpegtran -rotate 270 -perfect -copy all -outfile j.jpg in.jpg")"
