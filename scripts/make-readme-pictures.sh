#!/usr/bin/env bash
# Makes the README's after-picture: the sample test card turned by 30
# degrees by zem_rot itself, converted to PNG as doc/testcard-30.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target zem_rot to_png make_testcard > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$OLDPWD/build/cli/zem_rot" "$OLDPWD/samples/testcard.png" 30)
build/tools/to_png "$work/rotated.tif" doc/testcard-30.png 2> /dev/null
