#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build (build/) and
# once with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/),
# then fuzzes each libFuzzer target for a minute where clang can build them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON -DBUILD_TESTING=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# A minute of fuzzing per target, when clang with libFuzzer is present.
bash scripts/fuzz-briefly.sh 60
