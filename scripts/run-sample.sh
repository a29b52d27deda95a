#!/usr/bin/env bash
# Sets up, builds, and rotates the sample test card by 30 degrees, leaving
# rotated.tif in the repository's top folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target zem_rot
build/cli/zem_rot samples/testcard.png 30
