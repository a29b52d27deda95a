#!/usr/bin/env bash
# Times whole runs of zem_rot against the same job done by libvips,
# ImageMagick, GraphicsMagick, netpbm and Pillow: generated 8-bit grey,
# 24-bit and 32-bit pictures of 6000 x 4000 read from uncompressed TIFFs,
# turned 30 and 100 degrees counter-clockwise on a white background, written
# as LZW-compressed TIFFs.
#
#   bash bench/compare_tools.sh [pairs] [width height]
#
# Every comparison runs zem_rot and the other tool in pairs, back to back,
# the order alternating from pair to pair (bench/paired_runs.sh), 5 pairs
# unless told otherwise, after a warm-up of each; the figures are medians,
# and the ratio is the median of the pairs' own ratios, so that a machine
# whose speed drifts weighs on both sides alike. libvips runs twice: with one
# worker thread ("vips 1"), against zem_rot with ZEM_ROT_THREADS=1, and with
# as many as it chooses ("vips"); every other tool runs single-threaded,
# against zem_rot on every core, as it runs by default. With 5 pairs the
# whole comparison takes about 20 minutes; TOOLS="vips 1|vips" (names joined
# by |) compares with those tools alone. JOBS sets the build's parallel jobs.
#
# Installs the tools from Debian's packages when they are missing and the
# script runs as root (CI never runs it). Builds zem_rot in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
width=${2:-6000}
height=${3:-4000}
source bench/paired_runs.sh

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
cmake --build build -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target zem_rot make_bench_picture > /dev/null
zem_rot=$(pwd)/build/cli/zem_rot

machine="$(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
depths=(8 24 32)
angles=(30 100)
for depth in "${depths[@]}"; do
  build/bench/make_bench_picture "$width" "$height" "$work/in$depth.tif" "$depth" 2> /dev/null
done
cd "$work"

# Single-threaded, except where a command says otherwise.
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1
python=/usr/bin/python3
tools=("vips 1" vips imagemagick graphicsmagick netpbm pillow)
if [[ -n "${TOOLS:-}" ]]; then IFS='|' read -r -a tools <<< "$TOOLS"; fi

# The command that has `tool` turn in<depth>.tif by `angle` degrees
# counter-clockwise into out.tif. ImageMagick, GraphicsMagick and libvips
# turn clockwise for a positive angle (vips is given 360 - angle, as it reads
# a negative number as an option). pnmrotate turns 90 degrees at most, so a
# larger angle goes through pamflip first; netpbm has no alpha, so it turns
# the 32-bit picture's colours alone.
Command() {
  local tool=$1 depth=$2 angle=$3 in=in$2.tif fill colour flip="" rest=$3
  case $depth in
    8) fill=(255) colour="255" ;;
    24) fill=(255 255 255) colour="(255, 255, 255)" ;;
    32) fill=(255 255 255 255) colour="(255, 255, 255, 255)" ;;
  esac
  if ((angle > 90)); then flip="pamflip -ccw |" rest=$((angle - 90)); fi
  case $tool in
    "vips 1") echo "VIPS_CONCURRENCY=1 vips rotate $in 'out.tif[compression=lzw]' $((360 - angle)) --background '${fill[*]}'" ;;
    vips) echo "env -u VIPS_CONCURRENCY vips rotate $in 'out.tif[compression=lzw]' $((360 - angle)) --background '${fill[*]}'" ;;
    imagemagick) echo "convert -limit thread 1 $in -background white -rotate -$angle +repage -compress LZW out.tif" ;;
    graphicsmagick) echo "gm convert $in -background white -rotate -$angle +repage -compress LZW out.tif" ;;
    netpbm) echo "tifftopnm $in 2> /dev/null | $flip pnmrotate -background=white $rest | pnmtotiff -lzw > out.tif 2> /dev/null" ;;
    pillow) echo "$python -c \"from PIL import Image; im = Image.open('$in'); im.load(); im.rotate($angle, resample=Image.BILINEAR, expand=True, fillcolor=$colour).save('out.tif', compression='tiff_lzw')\"" ;;
  esac
}

echo "Whole runs on ${width} x ${height} pictures, LZW TIFF out, $pairs alternating pairs per line, medians"
echo "Machine: $machine; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
printf '| depth | angle | %-14s | zem_rot threads | zem_rot s | tool s | zem_rot / tool | zem_rot MB | tool MB |\n' tool
printf '|-------|-------|-%-14s-|-----------------|-----------|--------|----------------|------------|---------|\n' "" | tr ' ' '-'
for depth in "${depths[@]}"; do
  for angle in "${angles[@]}"; do
    for tool in "${tools[@]}"; do
      threads=all mine_command="$zem_rot in$depth.tif $angle"
      if [[ $tool == "vips 1" ]]; then threads=1 mine_command="ZEM_ROT_THREADS=1 $mine_command"; fi
      read -r mine theirs ratio my_peak their_peak < \
        <(PairedRuns "$pairs" "$mine_command" "$(Command "$tool" "$depth" "$angle")")
      printf '| %5s | %5s | %-14s | %15s | %9s | %6s | %14s | %10s | %7s |\n' \
        "$depth" "$angle" "$tool" "$threads" "$mine" "$theirs" "$ratio" "$my_peak" "$their_peak"
    done
  done
done
