#!/usr/bin/env bash
# Builds the project as a static and as a shared library, installs each into
# a temporary prefix, and builds and runs a small consumer against the
# installed copy, once through the CMake package and once through pkg-config.
# Also checks that the shared library exports ZEM_RotateClassic alone and
# that the installed program and manual page work.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

for shared in OFF ON; do
  echo "== BUILD_SHARED_LIBS=$shared"
  build="$work/build-$shared" prefix="$work/prefix-$shared"
  cmake -S "$source_dir" -B "$build" -DBUILD_SHARED_LIBS=$shared -DZEM_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
  cmake --build "$build" -j "$jobs" > "$work/build.log"
  cmake --install "$build" --prefix "$prefix" > "$work/install.log"

  libdir=$(dirname "$(find "$prefix" -name 'libzem_rotate.*' | head -n 1)")
  export LD_LIBRARY_PATH="$libdir"
  if [[ $shared == ON ]]; then
    exported=$(nm -D --defined-only "$libdir/libzem_rotate.so" | awk '$2 == "T" {print $3}')
    [[ "$exported" == "ZEM_RotateClassic" ]] || { echo "exported: $exported"; exit 1; }
    readelf -d "$libdir/libzem_rotate.so" | grep -q 'SONAME.*libzem_rotate.so.0'
  fi

  cmake -S "$source_dir/tests/consumer" -B "$work/cmake-consumer-$shared" \
    -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer.log"
  cmake --build "$work/cmake-consumer-$shared" > "$work/consumer-build.log"
  "$work/cmake-consumer-$shared/consumer"

  export PKG_CONFIG_PATH="$libdir/pkgconfig"
  c++ -std=c++17 "$source_dir/tests/consumer/consumer.cpp" $(pkg-config --cflags --libs zem_rotate) \
    -o "$work/pkg-config-consumer-$shared"
  "$work/pkg-config-consumer-$shared"

  "$prefix/bin/zem_rot" --version
  MANWIDTH=80 man -l "$prefix/share/man/man1/zem_rot.1" | grep -q 'rotate a raster picture'
done
echo "installed copies build and run"
