#!/usr/bin/env bash
# Installs what building zem_rot needs (no test packages), builds the
# program, and rotates the sample test card by 30 degrees, leaving
# rotated.tif in the repository's top folder. The installs' and the build's
# output go to logs in build/; a failure shows the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build
mkdir -p build
log=build/sample-build.log
# A build folder configured before keeps its settings (the tests among them,
# when the test packages are there); a fresh one is made without the tests,
# whose packages this script does not install.
testing=()
[[ -f build/CMakeCache.txt ]] || testing=(-DBUILD_TESTING=OFF)
echo "run-sample: building zem_rot (output in $log)"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${testing[@]}" &&
       cmake --build build -j "$(nproc 2> /dev/null || echo 2)" --target zem_rot; } > "$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run-sample: the build failed; its whole output is in $log" >&2
  exit 1
fi
build/cli/zem_rot samples/testcard.png 30
echo "run-sample: wrote $(pwd)/rotated.tif (the program is build/cli/zem_rot)"
