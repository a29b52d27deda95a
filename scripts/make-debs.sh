#!/usr/bin/env bash
# Builds the Debian packages with CPack: zem-rot (the program and its manual
# page), libzem-rotate0 (the shared engine) and libzem-rotate-dev (header,
# CMake package, pkg-config file, zem_rotate(3)), for /usr. Their
# dependencies are read from the binaries by dpkg-shlibdeps (dpkg-dev).
#
#   bash scripts/make-debs.sh [build folder]     (default: build-deb)
#
# The packages land in <build folder>/packages; their paths are printed.
# Binaries are stripped, manual pages compressed, and each package has a
# copyright file and a changelog.Debian.gz, as lintian asks.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
jobs=$(nproc 2>/dev/null || echo 2)

for tool in dpkg-shlibdeps file; do
  command -v "$tool" > /dev/null ||
    { echo "make-debs: $tool is missing; run bash scripts/setup.sh (it installs dpkg-dev and file)" >&2; exit 1; }
done

mkdir -p "$build"
build=$(cd "$build" && pwd)
# The changelog's date is the last commit's, so that the same sources give
# the same packages.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2> /dev/null || date +%s)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DZEM_DEBIAN_LAYOUT=ON > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" > "$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages" > "$build/cpack.log" 2>&1) ||
  { cat "$build/cpack.log" >&2; exit 1; }
# The shared library's package runs ldconfig through libc's trigger alone:
# the postinst and postrm scripts that CPack adds to call it are taken out.
library=$(ls "$build"/packages/libzem-rotate[0-9]*_*.deb)
unpacked="$build/packages/unpacked"
dpkg-deb -R "$library" "$unpacked"
rm -f "$unpacked/DEBIAN/postinst" "$unpacked/DEBIAN/postrm"
dpkg-deb --root-owner-group -b "$unpacked" "$library" > /dev/null
rm -rf "$unpacked"
ls "$build"/packages/*.deb
