#!/usr/bin/env bash
# Builds the project as a static and as a shared library, each once with the
# usual relative install folders (installed with --prefix into a temporary
# folder) and once with absolute CMAKE_INSTALL_LIBDIR and
# CMAKE_INSTALL_INCLUDEDIR. Against every installed copy it builds and runs
# one small consumer, as C and as C++, through the CMake package and through
# pkg-config. Also checks that the shared library exports ZEM_RotateClassic
# alone, that the installed program finds it through its RUNPATH, and that
# the program, its manual pages and the licence are in place.
#
#   install_and_consume.sh <source folder> [OFF|ON [relative|absolute]]
#
# checks the one library kind (BUILD_SHARED_LIBS) and install folders named,
# or all four; CTest runs them as four tests side by side.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
read -r -a kinds <<< "${2:-OFF ON}"
read -r -a layouts <<< "${3:-relative absolute}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)
consumer="$source_dir/tests/packaging/consumer/consumer.c"

# Runs a command with its output in a log, shown only when it fails.
quietly() {
  "$@" > "$work/log" 2>&1 || { cat "$work/log"; echo "failed: $*"; exit 1; }
}

for shared in "${kinds[@]}"; do
  for dirs in "${layouts[@]}"; do
    echo "== BUILD_SHARED_LIBS=$shared, $dirs install folders"
    build="$work/build-$shared-$dirs" prefix="$work/prefix-$shared-$dirs"
    if [[ $dirs == relative ]]; then
      quietly cmake -S "$source_dir" -B "$build" -DBUILD_SHARED_LIBS=$shared -DBUILD_TESTING=OFF \
        -DCMAKE_BUILD_TYPE=Release
      libdir="$prefix/lib" includedir="$prefix/include" runpath='$ORIGIN/../lib'
      find_it=(-DCMAKE_PREFIX_PATH="$prefix")
    else
      libdir="$prefix/opt/zem-lib" includedir="$prefix/opt/zem-include" runpath='$ORIGIN/../opt/zem-lib'
      # A library folder outside CMake's search layout is named directly.
      find_it=(-DZemRotate_DIR="$libdir/cmake/ZemRotate")
      quietly cmake -S "$source_dir" -B "$build" -DBUILD_SHARED_LIBS=$shared -DBUILD_TESTING=OFF \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR="$libdir" -DCMAKE_INSTALL_INCLUDEDIR="$includedir"
    fi
    quietly cmake --build "$build" -j "$jobs"
    quietly cmake --install "$build" --prefix "$prefix"
    [[ -f "$includedir/zem_rotate.h" ]] || { echo "no zem_rotate.h in $includedir"; exit 1; }

    if [[ $shared == ON ]]; then
      exported=$(nm -D --defined-only "$libdir/libzem_rotate.so" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
      # Exactly the calls the public header declares.
      declared=$(grep -o 'ZEM_ROTATE_API [^(]*' "$includedir/zem_rotate.h" | grep -o 'ZEM_[A-Za-z]*$' | sort | tr '\n' ' ')
      [[ "$exported" == "$declared" ]] || { echo "exported: $exported; declared: $declared"; exit 1; }
      # Outputs are read whole before grep -q, which stops at the first match
      # and would leave the writer to die of SIGPIPE under pipefail.
      grep -q 'SONAME.*libzem_rotate.so.0' <<< "$(readelf -d "$libdir/libzem_rotate.so")"
      grep -qF "[$runpath]" <<< "$(readelf -d "$prefix/bin/zem_rot")" ||
        { echo "zem_rot's RUNPATH is not $runpath:"; readelf -d "$prefix/bin/zem_rot" | grep PATH; exit 1; }
    fi
    # The program finds a shared engine by itself.
    env -u LD_LIBRARY_PATH "$prefix/bin/zem_rot" --version

    for language in C CXX; do
      quietly cmake -S "$source_dir/tests/packaging/consumer" -B "$work/cmake-$shared-$dirs-$language" \
        -DCONSUMER_LANGUAGE=$language "${find_it[@]}"
      quietly cmake --build "$work/cmake-$shared-$dirs-$language"
      "$work/cmake-$shared-$dirs-$language/consumer"
    done

    export PKG_CONFIG_PATH="$libdir/pkgconfig"
    [[ $(cd "$(pkg-config --variable=includedir zem_rotate)" && pwd) == "$includedir" ]] ||
      { echo "the .pc's includedir is $(pkg-config --variable=includedir zem_rotate)"; exit 1; }
    cc "$consumer" $(pkg-config --cflags --libs zem_rotate) -o "$work/pc-$shared-$dirs-c"
    c++ -x c++ "$consumer" -x none $(pkg-config --cflags --libs zem_rotate) -o "$work/pc-$shared-$dirs-cxx"
    LD_LIBRARY_PATH="$libdir" "$work/pc-$shared-$dirs-c"
    LD_LIBRARY_PATH="$libdir" "$work/pc-$shared-$dirs-cxx"

    grep -q 'rotate a raster picture' <<< "$(MANWIDTH=80 man -l "$prefix/share/man/man1/zem_rot.1")"
    grep -q 'ZEM_RotateClassic' <<< "$(MANWIDTH=80 man -l "$prefix/share/man/man3/zem_rotate.3")"
    cmp "$prefix/share/doc/zem-rot/copyright" "$source_dir/LICENSE"
  done
done
echo "installed copies build and run"
