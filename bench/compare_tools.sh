#!/usr/bin/env bash
# Times whole runs of zem_rot against the same job done by ImageMagick,
# GraphicsMagick, libvips, netpbm and Pillow: a 6000 x 4000 24-bit picture
# read from an uncompressed TIFF, turned 30 degrees counter-clockwise on a
# white background, written as an LZW-compressed TIFF. Every tool runs
# single-threaded, once to warm up and then 5 times; the figures are medians.
# Each tool's plain read-and-write of the same files is timed too, so that
# the rotation's own share (whole run minus read-and-write) shows.
#
#   bash bench/compare_tools.sh [width height]
#
# Installs the tools from Debian's packages when they are missing and the
# script runs as root (CI never runs it). Builds zem_rot in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
width=${1:-6000}
height=${2:-4000}
runs=5

tools_packages=(imagemagick graphicsmagick libvips-tools netpbm python3-pil time)
missing=()
for package in "${tools_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "compare: missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target zem_rot make_bench_picture > /dev/null
zem_rot=$(pwd)/build/cli/zem_rot

machine="$(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/make_bench_picture "$width" "$height" "$work/in.tif" 2> /dev/null
cd "$work"

# Single-threaded everywhere.
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1
python=/usr/bin/python3

# Positive turns counter-clockwise for zem_rot, netpbm and Pillow; ImageMagick,
# GraphicsMagick and libvips turn clockwise for a positive angle (vips is given
# 330, as it reads -30 as an option).
declare -A rotate readwrite
order=(zem_rot imagemagick graphicsmagick vips netpbm pillow)
rotate[zem_rot]="$zem_rot in.tif 30 > /dev/null"
readwrite[zem_rot]="$zem_rot in.tif 360 > /dev/null"
rotate[imagemagick]="convert -limit thread 1 in.tif -background white -rotate -30 +repage -compress LZW out.tif"
readwrite[imagemagick]="convert -limit thread 1 in.tif -compress LZW out.tif"
rotate[graphicsmagick]="gm convert in.tif -background white -rotate -30 +repage -compress LZW out.tif"
readwrite[graphicsmagick]="gm convert in.tif -compress LZW out.tif"
rotate[vips]="vips rotate in.tif 'out.tif[compression=lzw]' 330 --background '255 255 255'"
readwrite[vips]="vips copy in.tif 'out.tif[compression=lzw]'"
rotate[netpbm]="tifftopnm in.tif 2> /dev/null | pnmrotate -background=white 30 | pnmtotiff -lzw > out.tif 2> /dev/null"
readwrite[netpbm]="tifftopnm in.tif 2> /dev/null | pnmtotiff -lzw > out.tif 2> /dev/null"
pillow_job="from PIL import Image; im = Image.open('in.tif'); im.load()"
rotate[pillow]="$python -c \"$pillow_job; im.rotate(30, resample=Image.BILINEAR, expand=True, fillcolor=(255, 255, 255)).save('out.tif', compression='tiff_lzw')\""
readwrite[pillow]="$python -c \"$pillow_job; im.save('out.tif', compression='tiff_lzw')\""

# Median seconds and median peak resident memory (MB) of $runs runs.
measure() {
  local command=$1 times=() peaks=()
  bash -c "$command" > /dev/null 2>&1  # warm-up
  for ((i = 0; i < runs; i++)); do
    local line
    /usr/bin/time -f '%e %M' -o time.txt bash -c "$command" > /dev/null 2>&1
    line=$(tail -n 1 time.txt)
    times+=("${line% *}")
    peaks+=("${line#* }")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  m=$(printf '%s\n' "${peaks[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  echo "$t $((m / 1024))"
}

declare -A whole share peak
for tool in "${order[@]}"; do
  read -r whole[$tool] peak[$tool] < <(measure "${rotate[$tool]}")
  read -r plain _ < <(measure "${readwrite[$tool]}")
  share[$tool]=$(awk -v a="${whole[$tool]}" -v b="$plain" 'BEGIN { printf "%.2f", a - b }')
done

echo "Rotating a ${width} x ${height} 24-bit TIFF by 30 degrees, single-threaded, median of $runs runs"
echo "Machine: $machine"
echo
printf '| %-15s | %11s | %10s | %8s | %15s | %18s |\n' tool "whole run s" "rotation s" "peak MB" "whole / zem_rot" "rotation / zem_rot"
printf '|-%-15s-|-%11s-|-%10s-|-%8s-|-%15s-|-%18s-|\n' "" "" "" "" "" "" | tr ' ' '-'
for tool in "${order[@]}"; do
  ratio=$(awk -v a="${whole[$tool]}" -v b="${whole[zem_rot]}" 'BEGIN { printf "%.2f", a / b }')
  share_ratio=$(awk -v a="${share[$tool]}" -v b="${share[zem_rot]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '| %-15s | %11s | %10s | %8s | %15s | %18s |\n' "$tool" "${whole[$tool]}" "${share[$tool]}" "${peak[$tool]}" "$ratio" "$share_ratio"
done
