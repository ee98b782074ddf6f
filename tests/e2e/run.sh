#!/usr/bin/env bash
# The Wine end-to-end suite: runs every case in tests/e2e/cases against the real
# programs, with one prefix and one Xvfb for the whole run.
#   tests/e2e/run.sh BUILD_ROOT [CASE_NAME_FILTER]
# BUILD_ROOT holds win32/ (the 32-bit programs, always) and, on machines that
# cannot run 32-bit Wine, win64/ (the same programs for 64-bit Wine).
# Ends with "e2e: N passed, N failed"; exits non-zero on any failure.
set -uo pipefail

BUILD_ROOT=$(cd "${1:?usage: run.sh BUILD_ROOT [FILTER]}" && pwd)
FILTER="${2:-}"
HERE=$(cd "$(dirname "$0")" && pwd)
export TW_WINE_HOME="$BUILD_ROOT/wine"
# shellcheck source=wine_env.sh
. "$HERE/wine_env.sh"
tw_wine_select || exit 1
export TW_PRODUCT_BUILD="$BUILD_ROOT/win32"
export TW_WINDOWS_BUILD="$BUILD_ROOT/$TW_WINE_ARCH"
export TW_ARTIFACTS="$BUILD_ROOT/e2e-artifacts"
[ -f "$TW_WINDOWS_BUILD/tw.exe" ] || { echo "e2e: no programs in $TW_WINDOWS_BUILD" >&2; exit 1; }
echo "e2e: $TW_WINE_ARCH Wine, programs from $TW_WINDOWS_BUILD"
# shellcheck source=lib.sh
. "$HERE/lib.sh"

mkdir -p "$TW_ARTIFACTS"
cleanup() { tw_wine_stop; tw_display_stop; }
trap cleanup EXIT
trap 'exit 130' INT TERM

export TW_FORCE_XVFB=1
tw_display_start || exit 1
tw_prefix_ready || { echo "e2e: the Wine prefix could not be created" >&2; exit 1; }

elapsed() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }

passed=0
failed=0
failures=()
for case_file in "$HERE"/cases/*.sh; do
  # shellcheck source=/dev/null
  . "$case_file"
done
for test in $(declare -F | awk '{print $3}' | grep '^test_' ); do
  [ -n "$FILTER" ] && [[ "$test" != *"$FILTER"* ]] && continue
  start=$(date +%s.%N)
  log="$TW_ARTIFACTS/$test.log"
  # Not inside an `if`: there bash would ignore `set -e` in the whole subshell.
  ( set -e; "$test" ) >"$log" 2>&1
  rc=$?
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    printf '  ok    %-58s %5.1fs\n' "$test" "$(elapsed "$start")"
  else
    failed=$((failed + 1))
    failures+=("$test")
    printf '  FAIL  %-58s %5.1fs\n' "$test" "$(elapsed "$start")"
    sed 's/^/        /' "$log" | tail -n 25
  fi
done

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
