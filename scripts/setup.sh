#!/usr/bin/env bash
# Installs the Debian packages that zem_rot needs, and only those that are
# missing:
#
#   bash scripts/setup.sh build    what building the program needs
#   bash scripts/setup.sh          that, and what the tests, benchmarks,
#                                  fuzzing and Debian packages need
#
# As root it installs them with apt-get, whose output goes to
# build/setup.log (one line is printed; the log's end too if apt-get fails).
# As another user it names the missing packages and the command to install
# them.
set -euo pipefail
cd "$(dirname "$0")/.."
need=${1:-test}

# libseccomp-dev, found through pkg-config, for the working process's
# system call filter; zlib1g-dev for reading PNG colour profiles;
# libfftw3-dev for the sinc filter's transforms; libjpeg62-turbo-dev to
# decode, write and losslessly turn JPEG; libpng-dev for the PNG writer;
# libopenjp2-7-dev, found through pkg-config, for the JP2 writer.
build_needs=(cmake make g++ libfreeimage-dev libtiff-dev libpng-dev zlib1g-dev libseccomp-dev pkg-config libfftw3-dev
             libjpeg62-turbo-dev libopenjp2-7-dev)
# GoogleTest and Google Benchmark for the suites and benchmarks; man-db for
# the install test, which builds against the pkg-config file and formats the
# manual pages; dpkg-dev (dpkg-shlibdeps) and file for
# CPack's Debian packages, lintian to check them; clang with its libFuzzer
# runtime for the fuzz targets.
# libtiff-tools, libvips-tools and python3-pil are the other readers the
# tests open every TIFF the program writes with; python3-opencv,
# python3-scipy and python3-skimage the peers and photos of
# bench/compare_quality.py; libjpeg-turbo-progs's djpeg is the accurate
# JPEG decoding the program's is held to; exiftool (libimage-exiftool-perl)
# and python3-tifffile read the metadata back, gifsicle and imagemagick an
# animation's timing; parallel (GNU parallel) runs the shards of a run of
# many pictures.
test_needs=(libgtest-dev libbenchmark-dev man-db dpkg-dev file lintian clang libtiff-tools libvips-tools
            python3-pil python3-opencv python3-scipy python3-skimage libjpeg-turbo-progs libimage-exiftool-perl
            python3-tifffile gifsicle imagemagick parallel)

case "$need" in
  build) packages=("${build_needs[@]}") ;;
  test) packages=("${build_needs[@]}" "${test_needs[@]}") ;;
  *) echo "usage: bash scripts/setup.sh [build|test]" >&2; exit 2 ;;
esac

installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2> /dev/null) == "install ok installed" ]]; }
known() { [[ -n $(apt-cache show "$1" 2> /dev/null | head -n 1) ]]; }

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
# libFuzzer comes with clang's runtime libraries, a package of its own since
# Debian 12 (libclang-rt-dev, for the default clang); before, clang brought it.
if [[ $need == test ]] && ! installed libclang-rt-dev && known libclang-rt-dev; then
  missing+=(libclang-rt-dev)
fi

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

mkdir -p build
log=build/setup.log
echo "setup: installing ${missing[*]} (apt-get's output in $log)"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "setup: apt-get failed; its whole output is in $log" >&2
  exit 1
fi
