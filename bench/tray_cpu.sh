#!/usr/bin/env bash
# The tray monitor's CPU time against its floor, a program with the same 512 ms
# window timer whose ticks do nothing, run at the same time: TW_BENCH_CPU_RUNS
# (5) consecutive windows of TW_BENCH_SECONDS (60) each, read in nanoseconds
# (bench/cpu_ns.sh). Prints every window, the medians and ranges, and last a
# line "median floor-median ratio range floor-range" (seconds). Expects the programs built (bench/run.sh
# builds them). Runs on the display of bench/run.sh (TW_BENCH_DISPLAY) when
# called from there, and on an Xvfb of its own otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/cpu_env.sh

trap 'wine "$programs/tests/e2e/twdriver.exe" close "Tidewarden Tray Icon" >/dev/null 2>&1 || true; tw_wine_stop; tw_display_stop' EXIT
bench_display_start

echo "== twtray CPU, $windows windows of $seconds s ($TW_WINE_ARCH Wine)"
# The loader started in the background becomes the Windows process: $! is its pid.
wine "$programs/twtray.exe" >/dev/null 2>&1 &
tray_pid=$!
wine "$programs/bench/timer_floor.exe" $((windows * seconds + 15)) >/dev/null 2>&1 &
floor_pid=$!
# Let both settle after their start-up.
sleep 5
[ -r "/proc/$tray_pid/stat" ] && [ -r "/proc/$floor_pid/stat" ] ||
  { echo "bench: the monitor or the floor is not running" >&2; ps -eo pid,args | grep -i "twtray\|timer_floor" >&2; exit 1; }
cpu_windows "$windows" "$seconds" "$tray_pid" "$floor_pid" "$(cpu_wineserver_pid)" | cpu_report twtray timer_floor
