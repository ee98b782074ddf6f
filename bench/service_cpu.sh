#!/usr/bin/env bash
# The service's CPU time against its floor, a program whose only work is the
# same 201 ms pass, run at the same time: TW_BENCH_CPU_RUNS (5) consecutive
# windows of TW_BENCH_SECONDS (60) each, read in nanoseconds (bench/cpu_ns.sh)
# once the service's first auto-optimisation has ended. Prints every window,
# the medians and ranges, and last a line "median floor-median ratio range
# floor-range" (seconds). Expects the programs built (bench/run.sh builds
# them). Called from bench/run.sh it uses that run's prefix and wineserver;
# alone it starts and ends its own.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/cpu_env.sh

cleanup() {
  wine "$programs/twsrv.exe" -remove >/dev/null 2>&1 || true
  [ -n "${TW_BENCH_DISPLAY:-}" ] || tw_wine_stop
}
trap cleanup EXIT
tw_prefix_ready

echo "== twsrv CPU, $windows windows of $seconds s ($TW_WINE_ARCH Wine)"
# The process of a service of this build (Wine shows it by its Windows path).
pid_of() { pgrep -f "^$(winepath -w "$programs/$1" | sed 's/[\\.]/\\&/g')" | head -n 1; }
wine "$programs/twsrv.exe" -start | tr -d '\r' | tail -n 1
# The first tick's auto-optimisation squeezes RAM (up to 4095 MB, many seconds on
# a busy machine): measure after it. The wait only opens the squeeze mutex.
sleep 10
wine "$programs/tests/e2e/twdriver.exe" squeeze-wait 0 180000 >/dev/null 2>&1 || true
# The loader started in the background becomes the Windows process: $! is its pid.
wine "$programs/bench/idle_loop.exe" $((windows * seconds + 15)) &
floor_pid=$!
sleep 5
service_pid=$(pid_of twsrv.exe)
[ -n "$service_pid" ] && [ -r "/proc/$floor_pid/stat" ] ||
  { echo "bench: the service or the idle loop is not running" >&2; exit 1; }
# TW_BENCH_SERVICE_PID_FILE: where a profiler finds the service's pid.
[ -z "${TW_BENCH_SERVICE_PID_FILE:-}" ] || echo "$service_pid" >"$TW_BENCH_SERVICE_PID_FILE"
cpu_windows "$windows" "$seconds" "$service_pid" "$floor_pid" "$(cpu_wineserver_pid)" | cpu_report twsrv idle_loop
wine "$programs/twsrv.exe" -remove >/dev/null 2>&1 || true
wait "$floor_pid"
