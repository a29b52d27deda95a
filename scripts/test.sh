#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build (build/) and
# once with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/),
# then fuzzes each libFuzzer target for a minute where clang can build them.
# Each stage's output goes to its log in build/test-logs/; a line names each
# stage as it starts, and the run ends with a summary: each stage passed,
# failed or skipped, and its time. A failed stage shows the end of its log
# and makes the status 1; the other stages still run.
set -euo pipefail
cd "$(dirname "$0")/.."

logs=build/test-logs
mkdir -p "$logs"
jobs=$(nproc 2>/dev/null || echo 2)

summary=()
failed=()

# Runs the rest of the words as the stage named `$1`, its output in the log
# `$2` (in build/test-logs), and notes how it went.
stage() {
  local name=$1 log=$logs/$2 start=$SECONDS outcome note
  shift 2
  echo "test: $name (output in $log)"
  if "$@" > "$log" 2>&1; then
    outcome=passed
    if grep -q '^fuzz: .*skipping' "$log"; then outcome=skipped; fi
  else
    outcome=FAILED
    failed+=("$name:$log")
  fi
  # ctest's count of tests, or the fuzzing run's last word.
  note=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  [[ -n $note ]] || note=$(grep -E '^fuzz: ' "$log" | tail -n 1 | sed 's/^fuzz: //' || true)
  summary+=("$(printf '  %-18s %-8s %5d s   %s' "$name" "$outcome" $((SECONDS - start)) "$note")")
}

normal() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON &&
    cmake --build build -j "$jobs" &&
    ctest --test-dir build --output-on-failure -j "$jobs"
}

sanitized() {
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON -DBUILD_TESTING=ON &&
    cmake --build build-sanitize -j "$jobs" &&
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

stage "set-up" setup.log bash scripts/setup.sh
stage "normal tests" normal.log normal
stage "sanitizer tests" sanitize.log sanitized
# A minute of fuzzing per target, when clang with libFuzzer is present.
for target in engine loader; do
  stage "fuzz $target" "fuzz-$target.log" bash scripts/fuzz-briefly.sh 60 "$target"
done

for entry in ${failed[@]+"${failed[@]}"}; do
  name=${entry%%:*}
  log=${entry#*:}
  echo
  echo "test: $name failed; the end of $log:"
  tail -n 60 "$log"
done
echo
echo "test: summary ($SECONDS s in all; the whole output is in $logs/)"
printf '%s\n' "${summary[@]}"
[[ ${#failed[@]} -eq 0 ]]
