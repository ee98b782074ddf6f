#!/usr/bin/env bash
# The Wine end-to-end suite: runs the cases in tests/e2e/cases against the real
# programs, with one prefix and one Xvfb per build.
#   tests/e2e/run.sh BUILD_ROOT [CASE_NAME_FILTER]
# BUILD_ROOT holds both builds, win32/ and win64/. The whole suite runs on the
# build this machine's Wine runs natively best (the 32-bit programs where the
# kernel runs 32-bit code, else the 64-bit ones); then the other build runs the
# cases of TW_OTHER_BUILD_CASES where its Wine can run (64-bit Wine always can),
# and is reported as not runnable here otherwise: not as a failure.
#   TW_E2E_ARCH=win32|win64  run that build only (the whole suite)
#   TW_E2E_SUBSET=1          with TW_E2E_ARCH: only the other build's cases
# Ends with "e2e: N passed, N failed"; exits non-zero on any failure.
set -uo pipefail

BUILD_ROOT=$(cd "${1:?usage: run.sh BUILD_ROOT [FILTER]}" && pwd)
FILTER="${2:-}"
HERE=$(cd "$(dirname "$0")" && pwd)
export TW_WINE_HOME="$BUILD_ROOT/wine"
# shellcheck source=wine_env.sh
. "$HERE/wine_env.sh"

# What the other build must show on this machine: its programs start, the
# service's lifecycle through sc and net, the cache calls with their record
# length, the tray monitor's entry, the control panel's main window and the
# setup program. Each name must be a case of tests/e2e/cases.
TW_OTHER_BUILD_CASES=(
  test_programs_start_under_wine
  test_service_lifecycle_through_sc_and_net
  test_cache_record_length_in_a_relay_trace
  test_cache_calls_answer_what_the_system_answers
  test_tray_entry_one_per_desktop_and_the_run_value
  test_panel_main_window_opens_on_memory_status_page
  test_installer_installs_updates_and_uninstalls_silently
)

elapsed() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }

# Runs one case (a function of the case file sourced in this shell, or a name
# no file defines) into its log, prints its line and adds "NAME ok|FAIL" to
# TALLY. Cases outside FILTER are skipped.
run_case() {  # name tally
  local test=$1 start log rc
  [ -n "$FILTER" ] && [[ "$test" != *"$FILTER"* ]] && return 0
  start=$(date +%s.%N)
  log="$TW_ARTIFACTS/$test.log"
  if ! declare -F "$test" >/dev/null; then
    echo "no case $test in $HERE/cases" >"$log"
    rc=127
  else
    # Not inside an `if`: there bash would ignore `set -e` in the whole subshell.
    # A command that stops the case says which it was: a failure with no
    # message of its own would otherwise leave an empty log.
    ( set -eE; trap 'echo "stopped by: $BASH_COMMAND (status $?, ${BASH_SOURCE[0]##*/} line $LINENO)" >&2' ERR
      "$test" ) >"$log" 2>&1
    rc=$?
  fi
  if [ "$rc" -eq 0 ]; then
    echo "$test ok" >>"$2"
    printf '  ok    %-58s %5.1fs\n' "$test" "$(elapsed "$start")"
  else
    echo "$test FAIL" >>"$2"
    printf '  FAIL  %-58s %5.1fs\n' "$test" "$(elapsed "$start")"
    sed 's/^/        /' "$log" | tail -n 25
  fi
}

# Runs the cases of one build in a subshell of its own (its own Wine, prefix and
# Xvfb) and writes "PASSED FAILED" to COUNTS. WHICH is "all" or "subset".
run_build() {  # ARCH WHICH COUNTS
  (
    tw_wine_select "$1" || exit 1
    export TW_BUILD_ROOT="$BUILD_ROOT"
    export TW_PRODUCT_BUILD="$BUILD_ROOT/win32"
    export TW_WINDOWS_BUILD="$BUILD_ROOT/$TW_WINE_ARCH"
    export TW_ARTIFACTS="$BUILD_ROOT/e2e-artifacts"
    [ "$2" = all ] || TW_ARTIFACTS="$BUILD_ROOT/e2e-artifacts/$TW_WINE_ARCH-subset"
    [ -f "$TW_WINDOWS_BUILD/tw.exe" ] || { echo "e2e: no programs in $TW_WINDOWS_BUILD" >&2; exit 1; }
    echo "e2e: $TW_WINE_ARCH Wine, programs from $TW_WINDOWS_BUILD ($([ "$2" = all ] && echo "every case" ||
      echo "the other build's cases"))"
    # shellcheck source=lib.sh
    . "$HERE/lib.sh"

    mkdir -p "$TW_ARTIFACTS"
    cleanup() { tw_wine_stop; tw_display_stop; }
    trap cleanup EXIT
    trap 'exit 130' INT TERM

    export TW_FORCE_XVFB=1
    tw_display_start || exit 1
    tw_prefix_ready || { echo "e2e: the Wine prefix could not be created" >&2; exit 1; }

    # Each case file in a shell of its own, so that a file sees lib.sh and its
    # own helpers only; its cases in the order the file defines them.
    local case_file test tally wanted=" ${TW_OTHER_BUILD_CASES[*]} "
    tally=$(mktemp)
    for case_file in "$HERE"/cases/*.sh; do
      (
        # shellcheck source=/dev/null
        . "$case_file"
        local tests
        tests=$(sed -n 's/^\(test_[A-Za-z0-9_]*\)() *{.*/\1/p' "$case_file")
        for test in $tests; do
          [ "$2" = all ] || [[ "$wanted" == *" $test "* ]] || continue
          run_case "$test" "$tally"
        done
      )
    done
    if [ "$2" != all ]; then
      # A case the list names that no file defines fails.
      for test in "${TW_OTHER_BUILD_CASES[@]}"; do
        grep -q "^$test " "$tally" || run_case "$test" "$tally"
      done
    fi
    local passed failed
    passed=$(grep -c ' ok$' "$tally")
    failed=$(grep -c ' FAIL$' "$tally")
    rm -f "$tally"
    echo "$passed $failed" >"$3"
  )
}

passed=0
failed=0
# BUILD WHICH: runs it and adds its counts; a build that could not run at all
# counts as one failure.
tally() {
  local counts
  counts=$(mktemp)
  run_build "$1" "$2" "$counts"
  if [ -s "$counts" ]; then
    read -r p f <"$counts"
    passed=$((passed + p))
    failed=$((failed + f))
    echo "e2e ($1, $([ "$2" = all ] && echo "every case" || echo "the other build's cases")): $p passed, $f failed"
  else
    failed=$((failed + 1))
    echo "e2e ($1): the build could not be run"
  fi
  rm -f "$counts"
}

other_arch() { [ "$1" = win32 ] && echo win64 || echo win32; }
can_run() { if [ "$1" = win32 ]; then tw_can_run_32bit; else tw_can_run_64bit; fi; }
bits() { [ "$1" = win32 ] && echo 32 || echo 64; }

if [ -n "${TW_E2E_ARCH:-}" ]; then
  tally "$TW_E2E_ARCH" "$([ -n "${TW_E2E_SUBSET:-}" ] && echo subset || echo all)"
else
  native=$(tw_native_arch) || {
    echo "e2e: neither 32-bit nor 64-bit Wine can run here"
    echo "e2e: 0 passed, 1 failed"
    exit 1
  }
  tally "$native" all
  other=$(other_arch "$native")
  if can_run "$other"; then
    # Its own prefix, never the one a caller chose for the native build.
    WINEPREFIX="" tally "$other" subset
  else
    echo "e2e ($other): not runnable here, $(bits "$other")-bit Wine cannot run on this kernel;" \
      "the other build's cases are not run (not failed): ${TW_OTHER_BUILD_CASES[*]}"
  fi
fi

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
