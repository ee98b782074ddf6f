#!/usr/bin/env bash
# tw's start to first paint against the minimal dialog's, interleaved run by run
# (bench/first_paint.cpp): TW_BENCH_RUNS (9) measured starts of each, with the
# service registered (without it tw shows its setup notice instead of the main
# window) and removed afterwards. Prints first_paint's table; its second line is
# "name... median floor-median ratio". Expects the programs built (bench/run.sh
# builds them). Runs on the display of bench/run.sh (TW_BENCH_DISPLAY) when
# called from there, and on an Xvfb of its own otherwise.
#   TW_BENCH_RUNS=5 bash bench/first_paint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/wine_bench.sh
runs="${TW_BENCH_RUNS:-9}"

cleanup() {
  wine "$programs/twsrv.exe" -remove >/dev/null 2>&1 || true
  # A display of its own goes with the prefix's programs; bench/run.sh's stays.
  if [ -z "${TW_BENCH_DISPLAY:-}" ]; then
    tw_wine_stop
    tw_display_stop
  fi
}
trap cleanup EXIT
bench_display_start

echo "== tw start to first paint, median of $runs ($TW_WINE_ARCH Wine)"
wine "$programs/twsrv.exe" -install | tr -d '\r' | grep -q "sucessfully installed" ||
  { echo "bench: registering the service failed" >&2; exit 1; }
wine "$programs/bench/first_paint.exe" "$runs" "Quenvolt Tidewarden" "$(winepath -w "$programs/tw.exe")" \
  "Tidewarden minimal dialog" "$(winepath -w "$programs/bench/min_dialog.exe")" | tr -d '\r'
