#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one.
#   bash scripts/fuzz.sh [RUNS]     (default 20000 inputs per target)
# Prints "fuzz: N passed, N failed" (a target passes when it ran without a crash).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/build.sh
runs="${1:-20000}"
dir="$BUILD_ROOT/fuzz"
mkdir -p "$dir"
echo "build: fuzz targets (clang, libFuzzer, ASan, UBSan)" >&2
CC=clang CXX=clang++ tw_configure_and_build "$dir" -DTW_FUZZ=ON || { echo "fuzz: 0 passed, 1 failed"; exit 1; }
passed=0
failed=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  if "$target" -runs="$runs" -max_len=1024 -rss_limit_mb=1024 "$corpus" >"$dir/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "  ok    $name ($(grep -Eo 'Done [0-9]+ runs' "$dir/$name.log" | tail -n 1))"
  else
    failed=$((failed + 1))
    echo "  FAIL  $name"
    tail -n 30 "$dir/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
