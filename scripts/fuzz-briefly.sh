#!/usr/bin/env bash
# A short fuzzing run of each target (a minute each by default), when clang
# with libFuzzer is present; otherwise says so and succeeds.
#
#   bash scripts/fuzz-briefly.sh [SECONDS [engine|loader ...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=("${@:2}")
[[ ${#targets[@]} -gt 0 ]] || targets=(engine loader)
runs() { [[ " ${targets[*]} " == *" $1 "* ]]; }

if ! command -v clang++ > /dev/null ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /tmp/zem_fuzz_probe 2> /dev/null; then
  echo "fuzz: no clang with libFuzzer here; skipping the fuzzing run"
  exit 0
fi
rm -f /tmp/zem_fuzz_probe

CXX=clang++ cmake -S . -B build-fuzz -DZEM_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_engine fuzz_loader library_alone \
  sanitizer_allowances > /dev/null
# What this fuzzing does not check, said once: the loader target runs the
# working process's job in a process of its own, without the system call
# filter, and a sanitized build's sandbox is looser than the one users get.
echo "fuzz: the loader runs the job without the working process's system call filter;" \
  "a sanitized zem_rot's sandbox also allows: $(build-fuzz/fuzz/sanitizer_allowances)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r fuzz/corpus/engine fuzz/corpus/loader "$work/"
if runs engine; then
  "$(pwd)/build-fuzz/fuzz/fuzz_engine" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$work/engine-" "$work/engine" 2>&1 | tail -n 12
fi
# Out-of-memory and slow decodes inside the image library end a loader job
# with a non-zero status of their own; only crash files count here. The
# run goes on past a crash, so that one fault of the library's does not end
# it early.
if runs loader; then
  export ASAN_OPTIONS=allocator_may_return_null=1
  "$(pwd)/build-fuzz/fuzz/fuzz_loader" -fork=1 -ignore_ooms=1 -ignore_timeouts=1 -ignore_crashes=1 \
    -max_total_time="$seconds" -timeout=30 -malloc_limit_mb=3000 \
    -rss_limit_mb=3000 -artifact_prefix="$work/loader-" "$work/loader" > "$work/loader.log" 2>&1 || true
  tail -n 3 "$work/loader.log"
fi

# A loader crash that the image library shows on its own, reading the file
# without any of this project's code, is the library's (zem_rot's working
# process contains those); any other crash fails the run.
ours=0
for crash in "$work"/*-crash-*; do
  [ -e "$crash" ] || continue
  if [[ "$crash" == */loader-* ]] &&
     ! timeout 60 "$(pwd)/build-fuzz/fuzz/library_alone" "$crash" > "$work/alone.log" 2>&1; then
    echo "fuzz: a fault of the image library's own, which it shows reading the file alone:"
    echo "  $(grep -m1 -E 'ERROR|runtime error' "$work/alone.log" || echo 'status '"$?")"
    continue
  fi
  echo "fuzz: crash in this project's code: $crash"
  base64 -w 76 "$crash" | head -n 40
  ours=1
done
if [ "$ours" -ne 0 ]; then exit 1; fi
echo "fuzz: no crashes in this project's code"
