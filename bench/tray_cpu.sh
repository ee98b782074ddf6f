#!/usr/bin/env bash
# The tray monitor's CPU time over TW_BENCH_SECONDS (60) against its floor: a
# program with the same 512 ms window timer whose ticks do nothing, run at the
# same time. Prints both and the ratio. Expects the programs built (bench/run.sh
# builds them). Runs on the display of bench/run.sh (TW_BENCH_DISPLAY) when
# called from there, and on an Xvfb of its own otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build.sh
export TW_WINE_HOME="$BUILD_ROOT/wine-bench"
. tests/e2e/wine_env.sh
tw_wine_select
programs="$BUILD_ROOT/$TW_WINE_ARCH"
seconds="${TW_BENCH_SECONDS:-60}"

trap 'wine "$programs/tests/e2e/twdriver.exe" close "Tidewarden Tray Icon" >/dev/null 2>&1 || true; tw_wine_stop; tw_display_stop' EXIT
if [ -n "${TW_BENCH_DISPLAY:-}" ]; then
  export DISPLAY="$TW_BENCH_DISPLAY"
else
  # A Wine desktop bound to another display would hold the monitor's window.
  wineserver -k 2>/dev/null || true
  TW_FORCE_XVFB=1 tw_display_start
fi
tw_prefix_ready

# CPU seconds (user + system) of the Linux process running a Windows program.
cpu_of() { awk '{ printf "%.2f", ($14 + $15) / '"$(getconf CLK_TCK)"' }' "/proc/$1/stat"; }

echo "== twtray CPU over $seconds s ($TW_WINE_ARCH Wine)"
# The loader started in the background becomes the Windows process: $! is its pid.
wine "$programs/twtray.exe" >/dev/null 2>&1 &
tray_pid=$!
wine "$programs/bench/timer_floor.exe" $((seconds + 15)) >/dev/null 2>&1 &
floor_pid=$!
# Let both settle after their start-up.
sleep 5
[ -r "/proc/$tray_pid/stat" ] && [ -r "/proc/$floor_pid/stat" ] ||
  { echo "bench: the monitor or the floor is not running" >&2; ps -eo pid,args | grep -i "twtray\|timer_floor" >&2; exit 1; }
tray_start=$(cpu_of "$tray_pid")
floor_start=$(cpu_of "$floor_pid")
sleep "$seconds"
tray_cpu=$(awk -v a="$(cpu_of "$tray_pid")" -v b="$tray_start" 'BEGIN { printf "%.2f", a - b }')
floor_cpu=$(awk -v a="$(cpu_of "$floor_pid")" -v b="$floor_start" 'BEGIN { printf "%.2f", a - b }')
printf '%-34s %10s %10s %8s\n' "benchmark" "cpu s" "floor s" "ratio"
awk -v t="$tray_cpu" -v f="$floor_cpu" -v n="$seconds" \
  'BEGIN { printf "%-34s %10.2f %10.2f %8s\n", "twtray " n " s vs 512 ms timer", t, f, (f > 0 ? sprintf("%.2f", t / f) : "-") }'
